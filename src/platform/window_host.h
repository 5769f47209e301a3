#pragma once
// What the application asks of its window, whatever shows it: the GLFW
// window in the GUI shell, a fixed-size stand-in in the headless runner.
// The frame rate lives here because the shell's loop paces the frames.
//
// Threads: [main] only.

#include <cstdint>
#include <string>

namespace sorvane {

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Drawable size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Top-left corner on the screen and the screen's height, for mapping
  // tracker samples (screen pixels) into the window.
  virtual int positionX() const { return 0; }
  virtual int positionY() const { return 0; }
  virtual int screenWidth() const { return width(); }
  virtual int screenHeight() const { return height(); }

  virtual void setTitle(const std::string& title) = 0;
  // A PNG file; a missing file leaves the icon as it was.
  virtual void setIcon(const std::string& pngPath) = 0;
  virtual void setFullscreen(bool on) = 0;
  virtual bool isFullscreen() const = 0;
  virtual void minimise() = 0;
  virtual void raiseAndRestore() = 0;
  virtual void setCursorVisible(bool visible) = 0;
  // Ends the frame loop after the current frame.
  virtual void requestClose() = 0;
  virtual bool closeRequested() const = 0;

  virtual void setFrameRate(double framesPerSecond) = 0;
  virtual double frameRate() const = 0;
  virtual int64_t framePeriodMicros() const = 0;
};

}  // namespace sorvane
