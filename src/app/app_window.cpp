/*
 * Carries out the window commands: toggling or setting full screen, closing, calibration, and
 * running the command lines from the text settings. fullscreen_ holds the state the player asked
 * for, even while the window has left full screen. stepAside, calibrate and runExternalCommand
 * take the window out of full screen and set reapply_. The next update() then restores fullscreen_
 * once.
 */
#include "app/app_window.h"

#include "platform/shell_command.h"

namespace sorvane {

AppWindow::AppWindow(WindowHost& window, AppGaze& gaze, const TextSettings& text, LogLine log)
    : window_(window), gaze_(gaze), text_(text), log_(std::move(log)) {}

void AppWindow::handle(const Command& c) {
  switch (c.kind) {
    case CommandKind::ToggleFullscreen:
      // Toggle flips what the window shows now, not the stored fullscreen_; for FullscreenSet any
      // nonzero value means on.
      setFullscreen(!window_.isFullscreen());
      break;
    case CommandKind::FullscreenSet:
      setFullscreen(c.value != 0);
      break;
    case CommandKind::Quit:
      quit();
      break;
    case CommandKind::Calibrate:
      calibrate();
      break;
    case CommandKind::Communicate:
      runExternalCommand(text_.communicationCommand, true);
      break;
    // Kinds that ownerOf gives to other owners are ignored here.
    default:
      break;
  }
}

void AppWindow::setFullscreen(bool on) {
  // Stored first, so a later update() restores this choice after any step aside.
  fullscreen_ = on;
  window_.setFullscreen(on);
}

void AppWindow::stepAside() {
  window_.setFullscreen(false);
  reapply_ = true;
}

void AppWindow::update() {
  if (!reapply_) return;
  // Cleared before reapplying, so each step aside restores full screen once.
  reapply_ = false;
  window_.setFullscreen(fullscreen_);
}

// IntelliGaze calibrates itself; otherwise the installer's command does it.
void AppWindow::calibrate() {
  window_.setFullscreen(false);
  // If the gaze input calibrates itself, full screen comes back at the next update; otherwise
  // runExternalCommand sets reapply_.
  if (gaze_.input().calibrate()) {
    reapply_ = true;
    return;
  }
  runExternalCommand(text_.calibrateCommand, false);
}

// The installer's command lines run through the shell while the window
// steps aside; whatever they do, the program carries on.
void AppWindow::runExternalCommand(const std::string& commandLine, bool minimise) {
  window_.setFullscreen(false);
  if (minimise) window_.minimise();
  // Leading spaces and tabs are skipped; an empty or blank line is only logged and nothing runs.
  const size_t first = commandLine.find_first_not_of(" \t");
  if (first == std::string::npos) {
    log_("No command set in settings.txt");
  } else {
    const std::string line = commandLine.substr(first);
    // The result is only logged: a failed start or a nonzero exit status leaves the program
    // running.
    const ShellResult r = runShellCommand(line);
    if (!r.started) {
      log_("Could not start the command: " + line);
    } else if (r.exitStatus != 0) {
      log_("The command ended with status " + std::to_string(r.exitStatus) + ": " + line);
    }
  }
  // The window is restored and full screen is reapplied whether or not the command ran.
  if (minimise) window_.raiseAndRestore();
  reapply_ = true;
}

}  // namespace sorvane
