#pragma once
// AppWindow: what the application asks of its window. Owns the "Fullscreen"
// state (the window leaves full screen while a calibration, a device dialog
// or an external command runs, and returns to it at the next frame), runs
// the installer's command lines, and ends the main loop.
//
// Threads: [main] only.

#include <string>

#include "app/app_gaze.h"
#include "platform/log.h"
#include "platform/window_host.h"
#include "settings/text_settings.h"
#include "ui/command.h"

namespace sorvane {

class AppWindow {
 public:
  // Everything given must outlive this object.
  AppWindow(WindowHost& window, AppGaze& gaze, const TextSettings& text, LogLine log);

  // ToggleFullscreen, FullscreenSet, Quit, Calibrate, Communicate.
  void handle(const Command& command);
  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // Leaves full screen until the next frame.
  void stepAside();
  // Every frame: back to full screen after a step aside.
  void update();
  // Ends the main loop with status 0 ("Quit", closing the window).
  void quit() { window_.requestClose(); }

 private:
  void calibrate();
  void runExternalCommand(const std::string& commandLine, bool minimise);

  WindowHost& window_;
  AppGaze& gaze_;
  const TextSettings& text_;
  LogLine log_;
  bool fullscreen_ = false;
  bool reapply_ = false;
};

}  // namespace sorvane
