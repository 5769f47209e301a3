/*
 * Fills a radio button group with the scale names and then the chord-set names, and maps a group
 * index back to one of the two lists.
 */
#include "ui/scale_list.h"

namespace sorvane {

void buildScaleList(ButtonGroup& group, const std::vector<KeyLayout>& scales,
                    const std::vector<ChordSet>& chordSets, DwellButtonSetup style, const UiContext& ctx) {
  group.clear();
  group.init(0.93f, 0.0f, 1.0f, true, false);
  auto add = [&](const std::string& name) {
    style.text = name;
    DwellButton b;
    b.setup(style, ctx);
    group.add(b, ctx);
  };
  for (const KeyLayout& s : scales) add(s.name);
  for (const ChordSet& c : chordSets) add(c.name);
}

ScaleListChoice scaleListChoice(int groupIndex, int scaleCount) {
  // With 5 scales, index 6 maps to chord set 1.
  if (groupIndex < scaleCount) return {false, groupIndex};
  return {true, groupIndex - scaleCount};
}

}  // namespace sorvane
