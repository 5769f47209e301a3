#pragma once
// The scale list of the parameters page: one button per scale of
// "scales.txt", then one per chord set of "chords.txt", in a radio column at
// (0.93, 0) spanning the window height. Index i names scale i while i is
// below the number of scales, else chord set i minus that number.
// Main thread, setup only.

#include <vector>

#include "settings/chords_file.h"
#include "settings/key_layout.h"
#include "ui/button_group.h"

namespace sorvane {

struct ScaleListChoice {
  bool isChordSet = false;
  int index = 0;  // into the scale list or the chord-set list
};

// Rebuilds `group`. `style` gives the shared times, colours and sound of the
// buttons; its text and geometry are replaced.
void buildScaleList(ButtonGroup& group, const std::vector<KeyLayout>& scales,
                    const std::vector<ChordSet>& chordSets, DwellButtonSetup style, const UiContext& ctx);

ScaleListChoice scaleListChoice(int groupIndex, int scaleCount);

}  // namespace sorvane
