/*
 * Lays out DwellButtons evenly along a column or a row from an origin and keeps a radio-style
 * selection among them. init fixes the origin, direction, frame and length. Every add appends a
 * copy and lays out all entries again, so the spacing shrinks as the group grows. update reads
 * each button and sets changed when any fires, moving the selection to it unless independent is
 * set.
 */
#include "ui/button_group.h"

#include <algorithm>

namespace sorvane {

namespace {
constexpr float kMaxHalfSpacing = 0.11f;
constexpr float kRowAspect = 0.5625f;
}  // namespace

void ButtonGroup::init(float x, float y, float len, bool isVertical, bool isFramed) {
  originX = x;
  originY = y;
  vertical = isVertical;
  framed = isFramed;
  // A row is 1.778 times as long as a column with the same len: 0.4 gives 0.7112.
  length = len * (1.0f + 0.778f * (vertical ? 0.0f : 1.0f));
  changed = false;
}

void ButtonGroup::clear() {
  buttons.clear();
  selectedIndex = 0;
  changed = false;
}

void ButtonGroup::add(const DwellButton& button, const UiContext& ctx) {
  buttons.push_back(button);
  // The first entry is selected, so a non-empty group always starts with index 0 lit.
  if (buttons.size() == 1) select(0);
  layout(ctx);
}

void ButtonGroup::layout(const UiContext& ctx) {
  const float n = static_cast<float>(buttons.size());
  // Half spacing is length/n/2, at most 0.11. Length 0.4 with 4 entries gives 0.05: centres at
  // 0.05, 0.15, 0.25 and 0.35, and a size of 0.0485. A row also scales the offsets by 0.5625.
  const float a = std::min(length / n * 0.5f, kMaxHalfSpacing);
  for (size_t j = 0; j < buttons.size(); ++j) {
    DwellButton& b = buttons[j];
    const float offset = (static_cast<float>(j) + 0.5f) * 2.0f * a;
    b.setSize(0.97f * a, ctx);
    if (vertical) {
      b.centreX = originX;
      b.centreY = originY + offset;
    } else {
      b.centreX = originX + offset * kRowAspect;
      b.centreY = originY;
    }
  }
}

// An out-of-range index such as -1 lights nothing but is still stored as selectedIndex.
void ButtonGroup::select(int index) {
  for (DwellButton& b : buttons) b.selected = false;
  if (index >= 0 && index < static_cast<int>(buttons.size())) buttons[static_cast<size_t>(index)].selected = true;
  selectedIndex = index;
}

// If several buttons fire in one frame, the last one read keeps the selection.
void ButtonGroup::update(UiContext& ctx) {
  changed = false;
  for (size_t j = 0; j < buttons.size(); ++j) {
    buttons[j].update(ctx);
    if (!buttons[j].fired) continue;
    if (!independent) select(static_cast<int>(j));
    changed = true;
  }
}

void ButtonGroup::draw(Graphics& g, const UiContext& ctx) const {
  // The frame is two lines along the group: 0.065 of the width either side of a column, or 0.115
  // of the height above and below a row.
  if (framed) {
    const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
    g.setColor(Color(100, 100, 100));
    g.setLineWidth(1.0f);
    if (vertical) {
      for (float dx : {-0.065f, 0.065f})
        g.line((originX + dx) * w, originY * h, (originX + dx) * w, (originY + length) * h);
    } else {
      const float x2 = (originX + length * kRowAspect) * w;
      for (float dy : {-0.115f, 0.115f}) g.line(originX * w, (originY + dy) * h, x2, (originY + dy) * h);
    }
  }
  for (const DwellButton& b : buttons) b.draw(g, ctx);
}

}  // namespace sorvane
