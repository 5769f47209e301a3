/*
 * Turns the two command enums into fixed text. commandName spells each CommandKind exactly as its
 * enumerator is written, and sourceName gives each CommandSource a short lower-case word. Both are
 * pure lookups with no state, and both return "?" for a value that matches no enumerator. The
 * returned pointers are string literals with static storage, so callers may keep them for as long
 * as they like and never free them.
 */
#include "ui/command.h"

namespace sorvane {

// Names only the kind; a Command's value, source and text are not part of the result, so a caller
// that wants them must print them beside this name.
const char* commandName(CommandKind kind) {
  // Every enumerator of CommandKind has its own case, 82 in all, and there is no default label, so
  // a kind added later without a case here reports "?".
  switch (kind) {
    // The cases follow the declaration order only loosely; the order has no effect, since each
    // case returns at once.
    case CommandKind::StopPlay: return "StopPlay";
    case CommandKind::StopSong: return "StopSong";
    case CommandKind::TempoStep: return "TempoStep";
    case CommandKind::Seek: return "Seek";
    case CommandKind::ReloadExercise: return "ReloadExercise";
    case CommandKind::MasterVolumeStep: return "MasterVolumeStep";
    case CommandKind::UserVolumeStep: return "UserVolumeStep";
    case CommandKind::HelpVolumeStep: return "HelpVolumeStep";
    case CommandKind::MetronomeVolumeStep: return "MetronomeVolumeStep";
    case CommandKind::AccompanimentVolumeStep: return "AccompanimentVolumeStep";
    case CommandKind::KeyCountStep: return "KeyCountStep";
    case CommandKind::FirstNoteStep: return "FirstNoteStep";
    case CommandKind::TransposeStep: return "TransposeStep";
    case CommandKind::InnerRadiusStep: return "InnerRadiusStep";
    case CommandKind::OuterRadiusStep: return "OuterRadiusStep";
    case CommandKind::RotateCircle: return "RotateCircle";
    case CommandKind::ToggleAudioGuide: return "ToggleAudioGuide";
    case CommandKind::FixationSamplesStep: return "FixationSamplesStep";
    case CommandKind::DispersionStep: return "DispersionStep";
    case CommandKind::ToggleForceMouse: return "ToggleForceMouse";
    case CommandKind::ToggleGazeCircle: return "ToggleGazeCircle";
    case CommandKind::ToggleFullscreen: return "ToggleFullscreen";
    case CommandKind::ToggleHelpView: return "ToggleHelpView";
    case CommandKind::ToggleInterfaceSuspended: return "ToggleInterfaceSuspended";
    case CommandKind::CycleMetronomeView: return "CycleMetronomeView";
    case CommandKind::ToggleSlaveMode: return "ToggleSlaveMode";
    case CommandKind::SlaveNoteStep: return "SlaveNoteStep";
    case CommandKind::ProgressStep: return "ProgressStep";
    case CommandKind::X5Set: return "X5Set";
    case CommandKind::JustNew: return "JustNew";
    case CommandKind::UndoNote: return "UndoNote";
    case CommandKind::PracticeModeSet: return "PracticeModeSet";
    case CommandKind::VisualGuideSet: return "VisualGuideSet";
    case CommandKind::AudioGuideSet: return "AudioGuideSet";
    case CommandKind::SilenceErrorsSet: return "SilenceErrorsSet";
    case CommandKind::NotesPerStepSet: return "NotesPerStepSet";
    case CommandKind::ToggleMetronomeToMidi: return "ToggleMetronomeToMidi";
    case CommandKind::ToggleDebugInfo: return "ToggleDebugInfo";
    case CommandKind::ToggleColouredChronometer: return "ToggleColouredChronometer";
    case CommandKind::ToggleFlashing: return "ToggleFlashing";
    case CommandKind::ToggleVisualGuide: return "ToggleVisualGuide";
    case CommandKind::VisualHelpSpeedStep: return "VisualHelpSpeedStep";
    case CommandKind::ToggleClickWithMouse: return "ToggleClickWithMouse";
    case CommandKind::ToggleButtonsLocked: return "ToggleButtonsLocked";
    case CommandKind::ToggleAdvancedPage: return "ToggleAdvancedPage";
    case CommandKind::TogglePermanentAlt: return "TogglePermanentAlt";
    case CommandKind::SendSongMarker: return "SendSongMarker";
    case CommandKind::OpenPage: return "OpenPage";
    case CommandKind::ClosePage: return "ClosePage";
    case CommandKind::LoadSong: return "LoadSong";
    case CommandKind::PlayFree: return "PlayFree";
    case CommandKind::ResetProgress: return "ResetProgress";
    case CommandKind::Quit: return "Quit";
    case CommandKind::TogglePause: return "TogglePause";
    case CommandKind::MuteSet: return "MuteSet";
    case CommandKind::OctaveStep: return "OctaveStep";
    case CommandKind::MasterVolumeSet: return "MasterVolumeSet";
    case CommandKind::UserVolumeSet: return "UserVolumeSet";
    case CommandKind::HelpVolumeSet: return "HelpVolumeSet";
    case CommandKind::MetronomeVolumeSet: return "MetronomeVolumeSet";
    case CommandKind::AccompanimentVolumeSet: return "AccompanimentVolumeSet";
    case CommandKind::TransposeSet: return "TransposeSet";
    case CommandKind::KeyCountSet: return "KeyCountSet";
    case CommandKind::FirstNoteSet: return "FirstNoteSet";
    case CommandKind::ScaleChosen: return "ScaleChosen";
    case CommandKind::SemitonesSet: return "SemitonesSet";
    case CommandKind::SelectInstrument: return "SelectInstrument";
    case CommandKind::ConfirmOptions: return "ConfirmOptions";
    case CommandKind::FullscreenSet: return "FullscreenSet";
    // The name is the same for every control; the text naming which control wrote the record is
    // not included.
    case CommandKind::ParametersChanged: return "ParametersChanged";
    case CommandKind::AudioInterfaceSet: return "AudioInterfaceSet";
    case CommandKind::AudioDeviceChosen: return "AudioDeviceChosen";
    case CommandKind::BufferSizeSet: return "BufferSizeSet";
    case CommandKind::MidiOutSet: return "MidiOutSet";
    case CommandKind::MidiPortChosen: return "MidiPortChosen";
    case CommandKind::SplitSet: return "SplitSet";
    case CommandKind::PowerChordsSet: return "PowerChordsSet";
    case CommandKind::ChordsSet: return "ChordsSet";
    case CommandKind::FactoryReset: return "FactoryReset";
    case CommandKind::Calibrate: return "Calibrate";
    case CommandKind::Communicate: return "Communicate";
    case CommandKind::GazeRecorderSet: return "GazeRecorderSet";
  }
  // Reached only when kind holds a value outside the enumerators, for example one produced by a
  // cast from an integer.
  return "?";
}

// Unlike commandName, these words start in lower case, so MidiIn gives "midiIn" and Key gives
// "key".
const char* sourceName(CommandSource source) {
  // All five sources have a case and there is no default.
  switch (source) {
    case CommandSource::Key: return "key";
    case CommandSource::Dwell: return "dwell";
    case CommandSource::MidiIn: return "midiIn";
    case CommandSource::Osc: return "osc";
    case CommandSource::Program: return "program";
  }
  // Same fallback as commandName for a value no case matches.
  return "?";
}

}  // namespace sorvane
