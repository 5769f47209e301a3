#pragma once
// The volume page of the main screen: the five mixer steppers. A change
// posts the stepper's new value; the application turns it into a gain.
// The keyboard's mixer keys set the same steppers.
//
// Threads: [main] only.

#include "ui/control_factory.h"
#include "ui/page.h"

namespace sorvane {

// The steppers' tops: Master and User reach 20 (above the catalog level, 10), the others 10.
constexpr int kLoudLevelTop = 20;
constexpr int kLevelTop = 10;

class VolumePage {
 public:
  // `userVolume` and `helpVolume` are the start volumes (1.0 and 0.5).
  void setup(const ControlFactory& f, float userVolume, float helpVolume);
  void update(UiContext& ui, CommandSink& out, bool hasAccompaniment);
  void draw(Graphics& g, const UiContext& ui, bool hasAccompaniment) const;

  ValueStepper master, user, help, metronome, accompaniment;
};

// The mixer's gain curves.
float masterOrUserGain(int stepperValue);    // value^1.4 / 10
float helpGain(int stepperValue);            // value / 10
float accompanimentGain(int stepperValue);   // (value / 15)^2

}  // namespace sorvane
