/*
 * Applies each mode command to the shared KeyboardModes value and then carries the change to where
 * it acts: the gaze's suspension, the sounding notes, the guide instrument, the chord options of
 * note selection and the engine's split output. `handle` switches on the command kind; most cases
 * only flip or set a flag, while the others go through `setAudioGuide`, `suspendGaze`,
 * `applySelectionOptions` or a call on AppPlay, AppSound or AppSongRun. `follow` copies the two
 * session-only toggles back from the record.
 */
#include "app/app_modes.h"

#include <algorithm>

namespace sorvane {

AppModes::AppModes(KeyboardModes& modes, ParameterRecord& record, AppSound& sound, AppPlay& play, AppGaze& gaze,
                   AppSongRun& songRun, KeyShortcuts& shortcuts, UiContext& ui)
    : m_(modes),
      record_(record),
      sound_(sound),
      play_(play),
      gaze_(gaze),
      songRun_(songRun),
      shortcuts_(shortcuts),
      ui_(ui) {}

void AppModes::handle(const Command& c) {
  switch (c.kind) {
    case CommandKind::ToggleHelpView:
      // The help view hides the keyboard: nothing may keep sounding under it.
      m_.helpView = !m_.helpView;
      // Recomputed from both flags, so closing the help view does not wake the gaze while the
      // interface is still suspended, and the reverse.
      suspendGaze();
      if (m_.helpView) play_.releaseSoundingNotes();
      break;
    case CommandKind::ToggleInterfaceSuspended:
      m_.interfaceSuspended = !m_.interfaceSuspended;
      suspendGaze();
      if (m_.interfaceSuspended) play_.releaseSoundingNotes();
      // Either way the toggle goes, a loaded song is stopped through the song run's own StopSong
      // handling, sent as a key command.
      if (songRun_.hasSong()) songRun_.handle(Command{CommandKind::StopSong, 0, CommandSource::Key, {}});
      break;
    case CommandKind::CycleMetronomeView:
      // Three views in turn: 0, 1, 2, then back to 0.
      m_.metronomeView = (m_.metronomeView + 1) % 3;
      break;
    case CommandKind::ToggleSlaveMode:
      m_.slaveMode = !m_.slaveMode;
      break;
    case CommandKind::ToggleMetronomeToMidi:
      m_.metronomeToMidi = !m_.metronomeToMidi;
      break;
    case CommandKind::ToggleDebugInfo:
      m_.debugInfo = !m_.debugInfo;
      break;
    case CommandKind::ToggleColouredChronometer:
      m_.colouredChronometer = !m_.colouredChronometer;
      break;
    case CommandKind::ToggleGazeCircle:
      m_.gazeCircle = !m_.gazeCircle;
      break;
    case CommandKind::ToggleFlashing:  // this session's; the stored value stays
      m_.flashing = !m_.flashing;
      break;
    case CommandKind::ToggleClickWithMouse:  // this session's; the stored value stays
      m_.clickWithMouse = !m_.clickWithMouse;
      break;
    case CommandKind::ToggleButtonsLocked:
      ui_.buttonsLocked = !ui_.buttonsLocked;
      break;
    case CommandKind::TogglePermanentAlt:
      shortcuts_.setPermanentAlt(c.value != 0);
      break;
    case CommandKind::ToggleVisualGuide:
      m_.visualGuide = !m_.visualGuide;
      break;
    case CommandKind::VisualGuideSet:
      m_.visualGuide = c.value != 0;
      break;
    case CommandKind::VisualHelpSpeedStep: {
      constexpr float kStep = 1.0f / 64;
      // The top is the song's shortest note, capped at 1 and never below one step. With a shortest
      // note of 0.25, a speed of 0.25 stepped up by one gives 0.265625, which is clamped back to
      // 0.25. With a shortest note of 0 the speed stays at 1/64.
      const float most = std::max(kStep, std::min(songRun_.shortestNote(), 1.0f));
      m_.visualHelpSpeed = std::min(most, std::max(kStep, m_.visualHelpSpeed + static_cast<float>(c.value) * kStep));
      break;
    }
    case CommandKind::ToggleAudioGuide:
      setAudioGuide(!m_.audioGuide);
      break;
    case CommandKind::AudioGuideSet:
      setAudioGuide(c.value != 0);
      break;
    case CommandKind::PracticeModeSet: {
      // Out-of-range values fall to the nearest mode instead of being ignored.
      const auto mode = static_cast<ExerciseMode>(std::clamp(c.value, 0, 2));
      songRun_.selectMode(mode);
      // Practice without rhythm shows the guide; the memory game plays it.
      if (mode == ExerciseMode::PracticeWithoutRhythm) m_.visualGuide = true;
      if (mode == ExerciseMode::MemoryGame) setAudioGuide(true);
      break;
    }
    case CommandKind::NotesPerStepSet:
      // The same 1..15 range that the progress stepper's step is clamped to.
      record_.notesPerStep = std::clamp(c.value, 1, 15);
      break;
    case CommandKind::SplitSet:
      m_.split = c.value != 0;
      sound_.engine().setSplit(m_.split);
      break;
    case CommandKind::PowerChordsSet:
      m_.powerChords = c.value != 0;
      applySelectionOptions();
      break;
    case CommandKind::ChordsSet:
      m_.chords = c.value != 0;
      applySelectionOptions();
      break;
    default:
      break;
  }
}

void AppModes::follow(const ParameterRecord& r) {
  m_.flashing = r.flashingVisualHelp;
  m_.clickWithMouse = r.clickWithMouse;
}

void AppModes::applySelectionOptions() { play_.applySelectionOptions(record_, m_.chords, m_.powerChords); }

void AppModes::setAudioGuide(bool on) {
  // Returning early on no change keeps the guide from being reloaded or released a second time.
  if (on == m_.audioGuide) return;
  if (on) {
    // Whether the notes go to the MIDI port is passed to the reload.
    sound_.reloadGuide(play_.routing().midiOut.load());
  } else {
    sound_.releaseGuide();
  }
  // The flag and the engine switch only after the guide instrument has been loaded or released.
  m_.audioGuide = on;
  sound_.engine().setAudioGuide(on);
}

void AppModes::suspendGaze() { gaze_.setSuspended(m_.helpView || m_.interfaceSuspended); }

}  // namespace sorvane
