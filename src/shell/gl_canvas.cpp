/*
 * Provides the FrameCanvas that `sorvane play` uses for pictures. A hidden, non-maximised window
 * supplies the OpenGL context, GlGraphics draws into it, and savePng reads the finished frame back
 * into a PNG.
 */
#include "shell/gl_canvas.h"

#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"

namespace sorvane {
namespace {

class GlCanvas final : public FrameCanvas {
 public:
  bool open(int width, int height, std::string* error) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.visible = false;
    o.maximised = false;
    if (!window_.open(o, error)) return false;
    graphics_ = std::make_unique<GlGraphics>();
    return true;
  }
  Graphics& graphics() override { return *graphics_; }
  bool savePng(const std::string& path, std::string* error) override {
    return graphics_->readFrame().savePng(path, error);
  }

 private:
  Window window_;  // outlives the graphics, whose textures live in its context
  std::unique_ptr<GlGraphics> graphics_;

 public:
  // Releases the graphics explicitly while window_ and its context still exist.
  ~GlCanvas() override { graphics_.reset(); }
};

}  // namespace

std::unique_ptr<FrameCanvas> makeGlCanvas(int width, int height, std::string* error) {
  auto canvas = std::make_unique<GlCanvas>();
  if (!canvas->open(width, height, error)) {
    // The hint is appended to the window's own message, and nullptr tells the caller that no
    // canvas exists.
    if (error) *error += "; pictures need a display: run under xvfb-run -a";
    return nullptr;
  }
  return canvas;
}

}  // namespace sorvane
