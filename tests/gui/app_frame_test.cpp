// The whole program drawn with the real OpenGL drawing, in process: the App
// on headless devices, painting into a hidden window.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/headless_runner.h"
#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

TEST(AppFrame, TheKeyUnderTheGazeIsDrawnInset) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  constexpr int kW = 1366, kH = 768;
  Window window;
  WindowOptions o;
  o.width = kW;
  o.height = kH;
  o.visible = false;
  o.maximised = false;
  std::string error;
  ASSERT_TRUE(window.open(o, &error)) << error;
  ASSERT_EQ(window.width(), kW);
  GlGraphics g;

  const fs::path user = fs::temp_directory_path() / ("sorvane_frame_" + std::to_string(::getpid()));
  fs::create_directories(user);
  // A point of key `k` of the default 12-key ring, `fraction` of the way through it.
  const auto keyPoint = [](int k, float fraction) {
    const float phi = (static_cast<float>(k - 1) + fraction) * 2 * static_cast<float>(M_PI) / 12;
    const float r = kH / 2.0f * (0.6f + 1.1f) / 2;
    return Point{kW / 2.0f - std::cos(phi) * r, kH / 2.0f + std::sin(phi) * r};
  };
  PlayRun run;
  run.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
  run.folders.user = user.string() + "/";
  run.keepTake = false;
  for (int t = 0; t < 300; t += 20) {  // the pointer rests on key 1
    ScriptEvent move;
    move.tMs = t;
    move.kind = ScriptEventKind::Mouse;
    move.x = keyPoint(1, 0.5f).x + static_cast<float>(t % 40) / 20;
    move.y = keyPoint(1, 0.5f).y;
    run.script.push_back(move);
  }
  Image frame;
  {
    HeadlessSession session(run, g);
    session.advanceTo(1000);
    frame = g.readFrame();  // the last frame drawn
  }
  fs::remove_all(user);
  ASSERT_EQ(frame.width(), kW);
  const auto lit = [&](int k, float fraction) {
    const Point p = keyPoint(k, fraction);
    const uint8_t* px = frame.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    return px[0] + px[1] + px[2] > 60;
  };
  // Near its far edge the played key has drawn back to the background;
  // the key next to it still fills that place.
  EXPECT_FALSE(lit(1, 0.97f));
  EXPECT_TRUE(lit(2, 0.97f));
  EXPECT_TRUE(lit(1, 0.5f));
}

}  // namespace
}  // namespace sorvane
