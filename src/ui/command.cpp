#include "ui/command.h"

namespace sorvane {

const char* commandName(CommandKind kind) {
  switch (kind) {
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
  }
  return "?";
}

const char* sourceName(CommandSource source) {
  switch (source) {
    case CommandSource::Key: return "key";
    case CommandSource::Dwell: return "dwell";
    case CommandSource::MidiIn: return "midiIn";
    case CommandSource::Osc: return "osc";
    case CommandSource::Program: return "program";
  }
  return "?";
}

}  // namespace sorvane
