#pragma once
// The parameters page of the main screen (free playing): "transpose",
// "size" and "first note" steppers, the scale list and "semitones". Each
// change posts the control's new value; the application rebuilds the
// keyboard. The keyboard's shortcuts set the same steppers.
//
// Threads: [main] only.

#include <vector>

#include "settings/chords_file.h"
#include "settings/key_layout.h"
#include "settings/persisted_parameters.h"
#include "ui/button_group.h"
#include "ui/control_factory.h"
#include "ui/page.h"

namespace sorvane {

// The steppers' bounds, which the keyboard's shortcuts keep too.
constexpr int kMaxKeyCount = 36;
constexpr int kLastFirstNote = 6;

class ParametersPage {
 public:
  void setup(const ControlFactory& f, const std::vector<KeyLayout>& scales, const std::vector<ChordSet>& chordSets,
             const ParameterRecord& record);
  // `scaleSelected`: a scale (not a chord set) is chosen in the list;
  // `semitonesAllowed`: the chosen scale allows semitone keys.
  void update(UiContext& ui, CommandSink& out, bool scaleSelected, bool semitonesAllowed);
  void draw(Graphics& g, const UiContext& ui, bool scaleSelected, bool semitonesAllowed) const;
  // Back to the values of the record (factory reset, free play).
  void follow(const ParameterRecord& record);

  ValueStepper transpose, size, firstNote;
  ButtonGroup scaleList;
  DwellButton semitones;
};

}  // namespace sorvane
