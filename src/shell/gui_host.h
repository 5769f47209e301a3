/*
 * Adapts the shell's GLFW Window and FramePacer to App's WindowHost interface, and routes the
 * Window's frame callbacks and input events into App. GlfwWindowHost holds only references, so the
 * Window and the pacer must outlive it. Frame-rate calls go to the pacer and all other calls go to
 * the window. AppWindowListener wraps each frame with the shell's own steps taken from
 * ShellFrameHooks: beforeFrame checks for stop and forwarded requests, and afterDraw counts frames
 * for the screenshot.
 */
#pragma once
// The GUI shell's side of App: the GLFW window as the App's WindowHost, and
// the listener that hands the window's frame loop and input to the App.
// Main thread only.

#include <functional>
#include <string>

#include "app/app.h"
#include "platform/frame_pacer.h"
#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"
#include "platform/single_instance.h"

namespace sorvane {

class GlfwWindowHost final : public WindowHost {
 public:
  GlfwWindowHost(Window& window, FramePacer& pacer) : window_(window), pacer_(pacer) {}
  int width() const override { return window_.width(); }
  int height() const override { return window_.height(); }
  int positionX() const override;
  int positionY() const override;
  int screenWidth() const override { return window_.screenWidth(); }
  int screenHeight() const override { return window_.screenHeight(); }
  void setTitle(const std::string& title) override { window_.setTitle(title); }
  void setIcon(const std::string& path) override { window_.setIcon(path); }
  void setFullscreen(bool on) override { window_.setFullscreen(on); }
  bool isFullscreen() const override { return window_.isFullscreen(); }
  void minimise() override { window_.minimise(); }
  void raiseAndRestore() override { window_.raiseAndRestore(); }
  void setCursorVisible(bool visible) override { window_.setCursorVisible(visible); }
  void requestClose() override { window_.requestClose(); }
  bool closeRequested() const override { return window_.closeRequested(); }
  // The frame rate belongs to the pacer that drives the main loop, not to the window.
  void setFrameRate(double fps) override { pacer_.setFrameRate(fps); }
  double frameRate() const override { return pacer_.frameRate(); }
  int64_t framePeriodMicros() const override { return pacer_.periodMicros(); }

 private:
  Window& window_;
  FramePacer& pacer_;
};

// What the shell does around the App's frames.
struct ShellFrameHooks {
  SingleInstance* instance = nullptr;     // raise requests from a second start
  std::function<bool()> stopRequested;    // SIGTERM, Ctrl+C
  std::string screenshotPath;             // --screenshot: after frame N, write and leave
  // The frame after which to capture, counted from 1; it matters only when screenshotPath is
  // non-empty.
  int screenshotFrames = 0;
  // Optional; callers check it before writing a line to the terminal.
  std::function<void(const std::string&)> tellTerminal;
};

class AppWindowListener final : public WindowListener {
 public:
  AppWindowListener(App& app, Window& window, GlGraphics& graphics, ShellFrameHooks hooks)
      : app_(app), window_(window), graphics_(graphics), hooks_(std::move(hooks)) {}

  void beforeFrame() override;
  void update() override { app_.update(); }
  void draw() override { app_.draw(); }
  void afterDraw() override;
  void keyPressed(int key, bool alt) override { app_.keyPressed(key, alt); }
  // App::keyReleased takes no Alt flag, so the flag is dropped here.
  void keyReleased(int key, bool) override { app_.keyReleased(key); }
  void mouseMoved(int x, int y) override { app_.mouseMoved(x, y); }
  void mousePressed(int x, int y, int button, bool alt) override { app_.mousePressed(x, y, button, alt); }
  void windowResized(int w, int h) override { app_.windowResized(w, h); }

  // True only after the PNG was saved; for a screenshot run, main turns false into exit code 1.
  bool screenshotWritten() const { return screenshotWritten_; }

 private:
  App& app_;
  Window& window_;
  GlGraphics& graphics_;
  ShellFrameHooks hooks_;
  int framesDrawn_ = 0;
  bool screenshotWritten_ = false;
};

}  // namespace sorvane
