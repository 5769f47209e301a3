#pragma once
// A hidden window with the program's OpenGL drawing, for tests that draw and
// read the pixels back. Skips when there is no display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"

namespace sorvane {

class GlTest : public ::testing::Test {
 protected:
  static constexpr int kW = 320, kH = 240;

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.visible = false;
    o.maximised = false;
    std::string error;
    window_ = std::make_unique<Window>();
    ASSERT_TRUE(window_->open(o, &error)) << error;
    g_ = std::make_unique<GlGraphics>();
    g_->beginFrame(window_->width(), window_->height());
    g_->clear(Color(0, 0, 0));
  }
  void TearDown() override {
    g_.reset();
    window_.reset();
  }
  // Colour of the finished frame at (x, y), y down.
  Color at(int x, int y) {
    if (!frameRead_) {
      frame_ = g_->readFrame();
      frameRead_ = true;
    }
    const uint8_t* p = frame_.pixel(x, y);
    return Color(p[0], p[1], p[2], p[3]);
  }

  std::unique_ptr<Window> window_;
  std::unique_ptr<GlGraphics> g_;
  Image frame_;
  bool frameRead_ = false;
};

inline std::string fontPath() { return std::string(SORVANE_RESOURCE_DIR) + "/times.ttf"; }

}  // namespace sorvane
