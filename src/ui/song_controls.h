#pragma once
// The controls the main screen shows while a song is loaded: "Tempo",
// "Progress", "x5", "Just New", "Undo" and the two seek rows. Here they have
// their places and post the song requests they stand for (tempo, seek); the
// song run gives the others their behaviour.
//
// Threads: [main] only.

#include "ui/button_group.h"
#include "ui/control_factory.h"
#include "ui/page.h"

namespace sorvane {

class SongControls {
 public:
  void setup(const ControlFactory& f, int notesPerStep);
  void update(UiContext& ui, CommandSink& out);
  void draw(Graphics& g, const UiContext& ui) const;

  ValueStepper tempo, progress;
  DwellButton x5, justNew, undo;
  ButtonGroup seek5, seek20;
};

}  // namespace sorvane
