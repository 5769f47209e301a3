// App: the keyboard's modes (help view, interface suspension, metronome
// view, slave mode and the other flags of the shortcut table).
#include "app/app.h"

namespace sorvane {

void App::releaseSoundingNotes() {
  play_.selectNotes(kNoGaze);
  play_.allNotesOff();
}

// The help view hides the keyboard: nothing may keep sounding under it.
void App::setHelpView(bool on) {
  state_.helpView = on;
  gaze_.setSuspended(on || modes_.interfaceSuspended);
  if (on) releaseSoundingNotes();
}

bool App::dispatchMode(const Command& c) {
  KeyboardModes& m = modes_;
  GazeInput& gaze = gaze_.input();
  switch (c.kind) {
    case CommandKind::ToggleHelpView:
      setHelpView(!state_.helpView);
      return true;
    case CommandKind::ToggleInterfaceSuspended:
      m.interfaceSuspended = !m.interfaceSuspended;
      gaze_.setSuspended(m.interfaceSuspended || state_.helpView);
      if (m.interfaceSuspended) releaseSoundingNotes();
      if (!songs_.loadedSong().empty()) songRequest(Command{CommandKind::StopSong, 0, CommandSource::Key, {}});
      return true;
    case CommandKind::CycleMetronomeView:
      m.metronomeView = (m.metronomeView + 1) % 3;
      return true;
    case CommandKind::ToggleSlaveMode:
      m.slaveMode = !m.slaveMode;
      return true;
    case CommandKind::ToggleMetronomeToMidi:
      m.metronomeToMidi = !m.metronomeToMidi;
      return true;
    case CommandKind::ToggleDebugInfo:
      m.debugInfo = !m.debugInfo;
      return true;
    case CommandKind::ToggleColouredChronometer:
      m.colouredChronometer = !m.colouredChronometer;
      return true;
    case CommandKind::ToggleGazeCircle:
      m.gazeCircle = !m.gazeCircle;
      return true;
    case CommandKind::ToggleFlashing:  // the button's state only; the stored value stays
      advancedPage_.flashing.selected = !advancedPage_.flashing.selected;
      return true;
    case CommandKind::ToggleVisualGuide:
      m.visualGuide = !m.visualGuide;
      return true;
    case CommandKind::VisualHelpSpeedStep: {
      constexpr float kStep = 1.0f / 64;
      const float shortest = songRun_.hasSong() ? songs_.loader().exercise().shortestNote : 1.0f;
      const float most = std::max(kStep, std::min(shortest, 1.0f));
      m.visualHelpSpeed = std::min(most, std::max(kStep, m.visualHelpSpeed + static_cast<float>(c.value) * kStep));
      return true;
    }
    case CommandKind::ToggleAudioGuide:
      if (m.audioGuide) {
        sound_.releaseGuide();
      } else {
        sound_.reloadGuide(play_.routing().midiOut.load());
      }
      m.audioGuide = !m.audioGuide;
      sound_.engine().setAudioGuide(m.audioGuide);
      return true;
    case CommandKind::ToggleClickWithMouse:  // the button's state only; the stored value stays
      advancedPage_.clickWithMouse.selected = !advancedPage_.clickWithMouse.selected;
      return true;
    case CommandKind::ToggleButtonsLocked:
      ui_.buttonsLocked = !ui_.buttonsLocked;
      return true;
    case CommandKind::ToggleForceMouse:
      gaze.toggleForceMouse();
      return true;
    case CommandKind::FixationSamplesStep:
      gaze.stepFixationSamples(c.value);
      return true;
    case CommandKind::DispersionStep:
      gaze.stepDispersionFactor(c.value);
      return true;
    case CommandKind::TogglePermanentAlt:
      shortcuts_.setPermanentAlt(c.value != 0);
      return true;
    case CommandKind::ToggleFullscreen:
      setFullscreen(!window_.isFullscreen());
      return true;
    case CommandKind::FullscreenSet:
      setFullscreen(c.value != 0);
      return true;
    case CommandKind::SendSongMarker:
      play_.sendControlChange(1, c.value, 127);
      return true;
    default:
      return false;
  }
}

void App::setFullscreen(bool on) {
  window_.setFullscreen(on);
  optionsPage_.setFullscreen(on);
}

}  // namespace sorvane
