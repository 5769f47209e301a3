#pragma once
// Commands as values. Every input the program has (keys, dwell buttons, the
// MIDI input, OSC remote buttons) turns into a Command; the application's one
// dispatcher handles them on the main thread, in the order they arrived.
// Commands from other threads travel through a CommandQueue.

#include <cstdint>
#include <string>

namespace sorvane {

enum class CommandKind {
  // Song run (the song session acts on them; queued until a song is loaded).
  StopPlay,        // toggle "Stop/Play"; value 1 = switch on only (MIDI CC 112)
  StopSong,        // "Stop/Play" off and rewind at once (OSC /btn1)
  TempoStep,       // value: +5 or -5
  Seek,            // value: milliseconds, signed
  ReloadExercise,
  ProgressStep,    // value: +1 or -1 (five steps with "x5")
  X5Set,           // value: 1 on
  JustNew,
  UndoNote,
  // The catalog's practice settings: value is the new state.
  PracticeModeSet, // value: 0 with rhythm, 1 without rhythm, 2 memory game
  VisualGuideSet,
  AudioGuideSet,
  SilenceErrorsSet,
  NotesPerStepSet,
  // Mixer: value is the step direction (+1 / -1).
  MasterVolumeStep,
  UserVolumeStep,
  HelpVolumeStep,
  MetronomeVolumeStep,
  AccompanimentVolumeStep,
  // Keyboard and instrument.
  KeyCountStep,
  FirstNoteStep,
  TransposeStep,
  InnerRadiusStep,
  OuterRadiusStep,
  RotateCircle,
  ToggleAudioGuide,
  // Gaze.
  FixationSamplesStep,
  DispersionStep,
  ToggleForceMouse,
  ToggleGazeCircle,
  // Modes.
  ToggleFullscreen,
  ToggleHelpView,
  ToggleInterfaceSuspended,
  CycleMetronomeView,
  ToggleSlaveMode,
  SlaveNoteStep,
  ToggleMetronomeToMidi,
  ToggleDebugInfo,
  ToggleColouredChronometer,
  ToggleFlashing,
  ToggleVisualGuide,
  VisualHelpSpeedStep,
  ToggleClickWithMouse,
  ToggleButtonsLocked,
  ToggleAdvancedPage,
  TogglePermanentAlt,
  SendSongMarker,  // value: controller number (115, 116)
  // Pages and dwell buttons.
  OpenPage,        // text: page name
  ClosePage,
  LoadSong,        // text: exercise path
  PlayFree,
  ResetProgress,   // the global dwell progress reset (a choice was made on a page)
  Quit,
  // Main screen, volume and parameters pages: value is the control's new value.
  TogglePause,
  MuteSet,
  OctaveStep,      // value: +1 or -1
  MasterVolumeSet,
  UserVolumeSet,
  HelpVolumeSet,
  MetronomeVolumeSet,
  AccompanimentVolumeSet,
  TransposeSet,
  KeyCountSet,
  FirstNoteSet,
  ScaleChosen,     // value: index in the scale list
  SemitonesSet,
  // Options and advanced pages.
  SelectInstrument,  // value: catalog index
  ConfirmOptions,    // "Select": close the page, reload what changed
  FullscreenSet,
  ParametersChanged, // a control wrote the persisted record; text names it
  AudioInterfaceSet,
  AudioDeviceChosen, // value: menu index
  BufferSizeSet,
  MidiOutSet,
  MidiPortChosen,    // value: port index
  SplitSet,
  PowerChordsSet,    // value: the toggle's new state (not stored)
  ChordsSet,         // "chords" on the options page; value: new state (not stored)
  FactoryReset,
  Calibrate,
  Communicate,
  GazeRecorderSet,
};

enum class CommandSource { Key, Dwell, MidiIn, Osc, Program };

struct Command {
  CommandKind kind = CommandKind::StopPlay;
  int value = 0;
  CommandSource source = CommandSource::Program;
  std::string text;
};

const char* commandName(CommandKind kind);
const char* sourceName(CommandSource source);

}  // namespace sorvane
