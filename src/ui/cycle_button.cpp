/*
 * Wraps one momentary DwellButton and counts its firings into an index over the option labels.
 * init sets up the inner button with the first option as its text, which makes that option the
 * name checked against the locked-button list. update copies the button's fired flag into changed
 * and advances the index, and draw paints the ring, the current option and the progress itself
 * instead of calling the button's draw.
 */
#include "ui/cycle_button.h"

#include "ui/label.h"

namespace sorvane {

void CycleButton::init(const CycleButtonSetup& s, const UiContext& ctx) {
  options = s.options;
  color = s.color;
  changed = false;
  DwellButtonSetup b;
  b.text = options.empty() ? std::string() : options.front();
  b.centreX = s.centreX;
  b.centreY = s.centreY;
  b.size = s.size;
  b.dwellTime = s.dwellTime;
  b.aliveTime = s.aliveTime;
  b.colorNormal = b.colorSelected = s.color;
  b.soundNumber = s.soundNumber;
  b.momentary = true;
  button.setup(b, ctx);
  setIndex(s.index);
}

void CycleButton::setIndex(int i) {
  const int n = static_cast<int>(options.size());
  // Wraps both ways: with 3 options, i = -1 gives ((-1 % 3) + 3) % 3 = 2 and i = 4 gives 1; with
  // no options the index stays 0.
  optionIndex = n > 0 ? ((i % n) + n) % n : 0;
}

const std::string& CycleButton::currentOption() const {
  static const std::string kNone;
  // With no options this returns a static empty string instead of indexing an empty vector.
  return options.empty() ? kNone : options[static_cast<size_t>(optionIndex)];
}

void CycleButton::update(UiContext& ctx) {
  button.alwaysLive = false;  // the reference length is always the 16:9 one
  button.update(ctx);
  changed = button.fired;
  if (changed) setIndex(optionIndex + 1);
}

void CycleButton::draw(Graphics& g, const UiContext& ctx) const {
  if (button.hidden || ctx.buttonsLocked) return;
  const float h = static_cast<float>(g.height());
  const Point c = button.pixelCentre(g.width(), g.height());
  g.setLineWidth(0.01f * h);
  g.setFill(false);
  g.setColor(color);
  g.circle(c.x, c.y, button.radius);
  g.setColor(Color(255, 255, 255));
  drawLabelLines(g, FontSize::Small, currentOption(), c.x, (button.centreY + 0.03f) * h);
  g.setFill(true);
  const uint32_t dwell = button.dwellTime ? *button.dwellTime : 0;
  if (button.progress > 0 && dwell > 0) {
    g.setColor(progressColor(color));
    g.circle(c.x, c.y, static_cast<float>(button.progress) / static_cast<float>(dwell) * button.radius);
  }
  g.setColor(Color(255, 255, 255));
  g.setLineWidth(1.0f);
  g.circle(c.x, c.y, 0.005f * h);
  g.setColor(Color(0, 0, 0));
  g.setFill(false);
  g.circle(c.x, c.y, 0.005f * h);
  g.setFill(true);
  if (button.locked) {
    g.setColor(Color(255, 255, 255));
    drawLabelLines(g, FontSize::Small, "locked", c.x, c.y - 0.5f * button.radius);
  }
}

}  // namespace sorvane
