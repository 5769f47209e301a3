/*
 * Runs the Window through the GlTest fixture. One test switches to full screen and back, waiting
 * for the size to change. The other checks that GLFW key codes map to characters, to the program's
 * own key codes, or to -1.
 */
#include "platform/gui/window.h"

#include <GLFW/glfw3.h>

#include "gl_fixture.h"
#include "platform/keys.h"

namespace sorvane {
namespace {

TEST_F(GlTest, FullScreenTakesTheScreenAndComesBack) {
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  ASSERT_NE(mode, nullptr);
  // The size changes only when window events are processed, so this polls at most 100 times for
  // 0.02 s each, about 2 s in all, until the window reports w x h.
  auto settle = [&](int w, int h) {
    for (int i = 0; i < 100 && (window_->width() != w || window_->height() != h); ++i) glfwWaitEventsTimeout(0.02);
  };
  window_->setFullscreen(true);
  EXPECT_TRUE(window_->isFullscreen());
  settle(mode->width, mode->height);
  // Full screen takes the primary monitor's current video mode size.
  EXPECT_EQ(window_->width(), mode->width);
  EXPECT_EQ(window_->height(), mode->height);
  window_->setFullscreen(false);
  EXPECT_FALSE(window_->isFullscreen());
  settle(kW, kH);
  // Leaving full screen restores the fixture's 320 x 240 window.
  EXPECT_EQ(window_->width(), kW);
  EXPECT_EQ(window_->height(), kH);
}

TEST_F(GlTest, KeysMapToCharactersAndProgramCodes) {
  struct Case {
    int glfwKey;
    bool shift;
    int expected;
  } cases[] = {
      {GLFW_KEY_A, false, 'a'},        {GLFW_KEY_A, true, 'A'},          {GLFW_KEY_1, false, '1'},
      {GLFW_KEY_SPACE, false, ' '},    {GLFW_KEY_LEFT, false, kKeyLeft}, {GLFW_KEY_DOWN, false, kKeyDown},
      {GLFW_KEY_ESCAPE, false, kKeyEscape}, {GLFW_KEY_F3, false, kKeyF1 + 2},
      {GLFW_KEY_LEFT_ALT, false, -1},  {GLFW_KEY_LEFT_SHIFT, true, -1},
  };
  for (const auto& c : cases) {
    // F3 maps to kKeyF1 + 2, so the function keys are numbered in a row from kKeyF1. Modifier keys
    // on their own map to -1, even with shift held.
    EXPECT_EQ(mapGlfwKey(c.glfwKey, glfwGetKeyScancode(c.glfwKey), c.shift), c.expected) << c.glfwKey;
  }
}

}  // namespace
}  // namespace sorvane
