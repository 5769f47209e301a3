/*
 * Gives each command kind the single owner that handles it, following the owners listed in
 * CommandOwner. For example, TempoStep goes to Song, MuteSet to Play and OpenPage to Pages. It is
 * a pure lookup with no state, so it can be called for any command at any time. The five Window
 * kinds are exactly the ones AppWindow::handle acts on. ParametersChanged and FactoryReset go to
 * App, which every owner follows.
 */
#include "app/command_owner.h"

namespace sorvane {

CommandOwner ownerOf(CommandKind kind) {
  using K = CommandKind;
  using O = CommandOwner;
  switch (kind) {
    case K::StopPlay:
    case K::StopSong:
    case K::TempoStep:
    case K::Seek:
    case K::ReloadExercise:
    case K::ProgressStep:
    case K::X5Set:
    case K::JustNew:
    case K::UndoNote:
    case K::TogglePause:
    case K::SlaveNoteStep:
    case K::LoadSong:
    case K::PlayFree:
      // Song takes the transport kinds: stop, tempo, seeking, progress, undo, pause, loading and
      // free play. This includes the remote's StopPlay, StopSong and TempoStep presses.
      return O::Song;
    case K::KeyCountStep:
    case K::KeyCountSet:
    case K::FirstNoteStep:
    case K::FirstNoteSet:
    case K::TransposeStep:
    case K::TransposeSet:
    case K::OctaveStep:
    case K::InnerRadiusStep:
    case K::OuterRadiusStep:
    case K::RotateCircle:
    case K::ScaleChosen:
    case K::SemitonesSet:
    case K::SilenceErrorsSet:
      // Keyboard takes the layout: key count, first note, transposition, octave, radii, rotation,
      // scale, semitones and Silence Errors.
      return O::Keyboard;
    case K::MasterVolumeStep:
    case K::UserVolumeStep:
    case K::HelpVolumeStep:
    case K::MetronomeVolumeStep:
    case K::AccompanimentVolumeStep:
    case K::MasterVolumeSet:
    case K::UserVolumeSet:
    case K::HelpVolumeSet:
    case K::MetronomeVolumeSet:
    case K::AccompanimentVolumeSet:
    case K::AudioInterfaceSet:
    case K::AudioDeviceChosen:
    case K::BufferSizeSet:
      // Sound takes every mixer level, whether stepped or set, plus the audio interface, the
      // device and the buffer size.
      return O::Sound;
    case K::MidiOutSet:
    case K::MidiPortChosen:
    case K::MuteSet:
    case K::SendSongMarker:
      return O::Play;
    case K::FixationSamplesStep:
    case K::DispersionStep:
    case K::ToggleForceMouse:
    case K::GazeRecorderSet:
      // Gaze takes the fixation filter's steps, forced mouse and the recorder switch.
      return O::Gaze;
    case K::ToggleAudioGuide:
    case K::AudioGuideSet:
    case K::PracticeModeSet:
    case K::NotesPerStepSet:
    case K::ToggleVisualGuide:
    case K::VisualGuideSet:
    case K::VisualHelpSpeedStep:
    case K::ToggleGazeCircle:
    case K::ToggleHelpView:
    case K::ToggleInterfaceSuspended:
    case K::CycleMetronomeView:
    case K::ToggleSlaveMode:
    case K::ToggleMetronomeToMidi:
    case K::ToggleDebugInfo:
    case K::ToggleColouredChronometer:
    case K::ToggleFlashing:
    case K::ToggleClickWithMouse:
    case K::ToggleButtonsLocked:
    case K::TogglePermanentAlt:
    case K::SplitSet:
    case K::PowerChordsSet:
    case K::ChordsSet:
      // Modes is the largest group: the guides, practice settings and interface toggles, each as a
      // toggle or a set value.
      return O::Modes;
    case K::OpenPage:
    case K::ClosePage:
    case K::ResetProgress:
    case K::ToggleAdvancedPage:
    case K::SelectInstrument:
    case K::ConfirmOptions:
      return O::Pages;
    case K::ToggleFullscreen:
    case K::FullscreenSet:
    case K::Quit:
    case K::Calibrate:
    case K::Communicate:
      return O::Window;
    case K::ParametersChanged:
    case K::FactoryReset:
      return O::App;
  }
  // This can only be reached by a value outside the enumerators, for example one made by a cast;
  // App is then the fallback.
  return O::App;  // not reached: every kind has its case
}

}  // namespace sorvane
