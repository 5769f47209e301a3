/*
 * Keeps a bounded integer driven by two momentary dwell buttons: init copies the setup into the
 * bounds and builds the buttons, captioned with a trailing '+' and '-'; update applies their fires
 * and reports changed; setValue sets the value from outside and defers its report to the next
 * update; draw shows both buttons with the caption and the value between them.
 */
#include "ui/value_stepper.h"

#include <cmath>

#include "ui/label.h"

namespace sorvane {

void ValueStepper::init(const ValueStepperSetup& s, const UiContext& ctx) {
  label = s.caption;
  value = s.value;
  exactValue = static_cast<float>(s.value);
  step = s.step;
  minimum = s.minimum;
  maximum = s.maximum;
  DwellButtonSetup b;
  b.size = s.size;
  b.dwellTime = s.dwellTime;
  b.aliveTime = s.aliveTime;
  b.colorNormal = s.colorNormal;
  b.colorSelected = s.colorSelected;
  b.soundNumber = s.soundNumber;
  b.momentary = true;
  b.iconScale = 0.5f;
  b.text = s.caption + "+";
  b.centreX = s.plusX;
  b.centreY = s.plusY;
  b.iconSelected = b.iconNotSelected = s.plusIcon;
  plus.setup(b, ctx);
  b.text = s.caption + "-";
  b.centreX = s.minusX;
  b.centreY = s.minusY;
  b.iconSelected = b.iconNotSelected = s.minusIcon;
  minus.setup(b, ctx);
  // This also clears wrap, so wrap has to be set after init.
  changed = disabled = wrap = pendingChange = false;
}

void ValueStepper::update(UiContext& ctx) {
  if (disabled) return;
  changed = false;
  plus.update(ctx);
  if (plus.fired) {
    value += step;
    exactValue += static_cast<float>(step);
    changed = true;
    // With step 1 and bounds 0..6, plus at 6 gives 7, which wraps to 0, or stays at 6 without
    // wrap; exactValue is snapped to the same integer.
    if (value > maximum) {
      value = wrap ? minimum : maximum;
      exactValue = static_cast<float>(value);
    }
  }
  minus.update(ctx);
  if (minus.fired) {
    value -= step;
    exactValue -= static_cast<float>(step);
    changed = true;
    if (value < minimum) {
      value = wrap ? maximum : minimum;
      exactValue = static_cast<float>(value);
    }
  }
  if (pendingChange) {
    changed = true;
    pendingChange = false;
  }
}

void ValueStepper::setValue(float x) {
  exactValue = x;
  const float rounded = std::round(x);
  // A comparison with NaN is false, so NaN lands on maximum; std::round takes halves away from
  // zero, so 2.5 gives 3 while exactValue keeps 2.5.
  if (!(rounded <= static_cast<float>(maximum))) {  // also catches NaN
    value = maximum;
    exactValue = static_cast<float>(maximum);
  } else if (rounded < static_cast<float>(minimum)) {
    value = minimum;
    exactValue = static_cast<float>(minimum);
  } else {
    value = static_cast<int>(rounded);
  }
  pendingChange = true;
}

void ValueStepper::draw(Graphics& g, const UiContext& ctx) const {
  if (disabled || ctx.buttonsLocked) return;
  plus.draw(g, ctx);
  minus.draw(g, ctx);
  const Point p = plus.pixelCentre(g.width(), g.height());
  const Point m = minus.pixelCentre(g.width(), g.height());
  const Point mid{(p.x + m.x) * 0.5f, (p.y + m.y) * 0.5f};
  const float lh = g.lineHeight(FontSize::Small);
  std::vector<std::string> lines = labelLines(label);
  lines.push_back(std::to_string(value));
  g.setColor(Color(255, 255, 255));
  for (size_t k = 0; k < lines.size(); ++k) {
    // The caption's first line sits one line height above the midpoint between the buttons, and
    // each further line is one lower, with the value last.
    const float baseline = mid.y + (static_cast<float>(k) - 1.0f) * lh;
    g.text(FontSize::Small, lines[k], mid.x - g.textWidth(FontSize::Small, lines[k]) * 0.5f, baseline);
  }
}

}  // namespace sorvane
