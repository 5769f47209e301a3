#pragma once
// The controls the main screen shows while a song is loaded: "Tempo",
// "Progress", "x5", "Just New", "Undo" and the two seek rows. Here they have
// their places, are offered by mode (Progress and "x5" in the practice modes,
// "Undo" in practice without rhythm, "Just New" in the memory game, the seek
// rows with rhythm) and post the song requests they stand for.
//
// Threads: [main] only.

#include "settings/exercise_mode.h"
#include "ui/button_group.h"
#include "ui/control_factory.h"
#include "ui/page.h"

namespace sorvane {

class SongControls {
 public:
  void setup(const ControlFactory& f, int notesPerStep);
  // `mode`: the practice mode; `locked`: the memory game's 4 s after a gaze
  // note, when Progress and Tempo rest; `tempoOffered`: false while the
  // volume page holds the left side.
  void update(UiContext& ui, CommandSink& out, ExerciseMode mode, bool locked, bool tempoOffered);
  void draw(Graphics& g, const UiContext& ui, ExerciseMode mode, bool tempoOffered) const;

  ValueStepper tempo, progress;
  DwellButton x5, justNew, undo;
  ButtonGroup seek5, seek20;
};

}  // namespace sorvane
