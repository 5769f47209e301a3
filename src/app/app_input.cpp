#include "app/app_input.h"

#include "app/play_script.h"

namespace sorvane {

void AppInput::keyPressed(int key, bool alt) {
  if (GazeRecorder* r = p_.gaze.recorder()) r->keyDown(nowMs(), scriptKeyName(key), alt);
  // A song paused at a free part goes on at any key.
  const SongSnapshot& run = p_.songRun.snapshot();
  if (p_.songRun.hasSong() && run.freePart && run.paused)
    p_.songRun.handle(Command{CommandKind::TogglePause, 0, CommandSource::Key, {}});
  if (auto c = p_.shortcuts.keyPressed(key, alt, nowMs())) p_.dispatch(*c);
}

void AppInput::keyReleased(int key) {
  if (GazeRecorder* r = p_.gaze.recorder()) r->keyUp(nowMs(), scriptKeyName(key));
  if (auto c = p_.shortcuts.keyReleased(key, nowMs())) p_.dispatch(*c);
}

void AppInput::mouseMoved(int x, int y) {
  if (p_.modes.interfaceSuspended) return;
  if (GazeRecorder* r = p_.gaze.recorder()) r->mouse(nowMs(), x, y);
  p_.ui.mouse = {static_cast<float>(x), static_cast<float>(y)};
  p_.gaze.input().mouseMoved(static_cast<float>(x), static_cast<float>(y));
}

void AppInput::mousePressed(int x, int y, int button, bool alt) {
  if (button == 0) {
    if (GazeRecorder* r = p_.gaze.recorder()) r->click(nowMs(), x, y);
    // A click without a move event before it still lands where it was made.
    p_.ui.mouse = {static_cast<float>(x), static_cast<float>(y)};
    clickWithAlt_ = alt;
  }
  p_.state.mousePressed(button);
}

void AppInput::refreshUiContext() {
  UiContext& ui = p_.ui;
  ui.windowWidth = p_.window.width();
  ui.windowHeight = p_.window.height();
  const GazePoint p = p_.gaze.gazePoint();
  ui.gazePoint = {p.x, p.y};
  ui.mouseIsGazeSource = p_.gaze.input().mouseIsGazeSource();
  ui.lastGazeSampleTime = static_cast<int64_t>(p_.gaze.input().lastGazeSampleTime());
  ui.mouseClicked = p_.state.mouseClicked;
  // Alt + click locks a button: the real Alt key of that click only, never permanent Alt.
  ui.altHeld = p_.state.mouseClicked && clickWithAlt_;
  ui.clickWithMouse = p_.modes.clickWithMouse;
  ui.interfaceSoundOn = p_.record.interfaceSound;
  ui.progressReset = p_.pages.progressReset();
}

}  // namespace sorvane
