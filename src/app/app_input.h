#pragma once
// AppInput: the window's input as the application takes it. Keys become
// commands through the shortcut table, the mouse moves the mouse gaze and
// clicks, and every input is fed to the gaze recording while it runs; each
// frame the widgets' context gets the window size, the gaze and the mouse.
//
// Threads: [main] only.

#include <functional>

#include "app/app_gaze.h"
#include "app/app_pages.h"
#include "app/app_song_run.h"
#include "app/key_shortcuts.h"
#include "app/keyboard_modes.h"
#include "platform/app_state.h"
#include "platform/clock.h"
#include "platform/window_host.h"
#include "settings/persisted_parameters.h"
#include "ui/command.h"
#include "ui/ui_context.h"

namespace sorvane {

class AppInput {
 public:
  struct Peers {
    const Clock& clock;
    const WindowHost& window;
    UiContext& ui;
    AppState& state;
    const KeyboardModes& modes;
    const ParameterRecord& record;
    KeyShortcuts& shortcuts;
    AppGaze& gaze;
    AppSongRun& songRun;
    const AppPages& pages;
    std::function<void(const Command&)> dispatch;
  };
  explicit AppInput(Peers peers) : p_(std::move(peers)) {}

  void keyPressed(int key, bool alt);
  void keyReleased(int key);
  void mouseMoved(int x, int y);
  void mousePressed(int x, int y, int button, bool alt);
  // The widgets' context for this frame.
  void refreshUiContext();

 private:
  int64_t nowMs() const { return p_.clock.millis(); }

  Peers p_;
  bool clickWithAlt_ = false;  // the real Alt key was down at the last left press
};

}  // namespace sorvane
