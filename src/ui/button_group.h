#pragma once
// A row or column of dwell buttons spread evenly over a line, with radio
// selection (one selected) or independent toggles. Owns copies of its
// buttons. `changed` is true for the update in which a button fired.
// Main thread only.

#include <vector>

#include "ui/dwell_button.h"

namespace sorvane {

class ButtonGroup {
 public:
  // `length` is a fraction of the window height for a column; for a row it is
  // scaled by 1.778 and counts in units of 0.5625 x width.
  void init(float originX, float originY, float length, bool vertical, bool framed);
  // Appends a copy and lays out every button again; the first button added
  // becomes the selected one.
  void add(const DwellButton& button, const UiContext& ctx);
  void select(int index);
  void clear();

  void update(UiContext& ctx);
  void draw(Graphics& g, const UiContext& ctx) const;

  std::vector<DwellButton> buttons;
  int selectedIndex = 0;
  float length = 1.0f;
  float originX = 0.0f, originY = 0.0f;
  bool changed = false;
  bool vertical = true;
  bool framed = false;
  bool independent = false;

 private:
  void layout(const UiContext& ctx);
};

}  // namespace sorvane
