#pragma once
// AppModes: the keyboard modes, the guides, the catalog's practice settings
// and the interface toggles. Keeps them in one plain KeyboardModes value that
// the pages show and the frame reads, and applies each change where it acts
// (the gaze's suspension, the guide instrument, the chord options, the split
// output).
//
// Threads: [main] only.

#include "app/app_gaze.h"
#include "app/app_play.h"
#include "app/app_song_run.h"
#include "app/app_sound.h"
#include "app/key_shortcuts.h"
#include "app/keyboard_modes.h"
#include "settings/persisted_parameters.h"
#include "ui/command.h"
#include "ui/ui_context.h"

namespace sorvane {

class AppModes {
 public:
  // Everything given must outlive this object.
  AppModes(KeyboardModes& modes, ParameterRecord& record, AppSound& sound, AppPlay& play, AppGaze& gaze,
           AppSongRun& songRun, KeyShortcuts& shortcuts, UiContext& ui);

  // The Toggle* mode commands, VisualHelpSpeedStep, AudioGuideSet,
  // VisualGuideSet, PracticeModeSet, NotesPerStepSet, SplitSet,
  // PowerChordsSet, ChordsSet.
  void handle(const Command& command);
  // The toggles that start from the record follow it (start, factory reset).
  void follow(const ParameterRecord& record);
  // The chord options of note selection follow the record and the two
  // unstored chord toggles.
  void applySelectionOptions();

 private:
  void setAudioGuide(bool on);
  void suspendGaze();

  KeyboardModes& m_;
  ParameterRecord& record_;
  AppSound& sound_;
  AppPlay& play_;
  AppGaze& gaze_;
  AppSongRun& songRun_;
  KeyShortcuts& shortcuts_;
  UiContext& ui_;
};

}  // namespace sorvane
