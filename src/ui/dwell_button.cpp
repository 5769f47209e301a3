/*
 * Drives each round button from the UiContext it gets every frame. update measures the time since
 * the previous update, checks a mouse click and then the gaze against the circle, and grows, keeps
 * or drops the dwell progress, setting fired for that one update when the progress passes the
 * dwell time or a click lands. Alt+click toggles the lock and adds or removes the name in the
 * parameters' list. Drawing reads only the fields update left behind, split into a still body and
 * a live layer.
 */
#include "ui/dwell_button.h"

#include <algorithm>
#include <climits>

#include "settings/persisted_parameters.h"
#include "ui/interface_sound.h"
#include "ui/label.h"

namespace sorvane {

namespace {

// Used when an owner forgot to point a button at the shared times.
constexpr uint32_t kFallbackDwell = 1000000;
constexpr uint32_t kFallbackAlive = 1500000;

uint32_t valueOr(const uint32_t* p, uint32_t fallback) { return p ? *p : fallback; }

// Strict, so a point exactly on the rim counts as outside.
bool strictlyInside(Point p, Point c, float r) {
  const float dx = p.x - c.x, dy = p.y - c.y;
  return dx * dx + dy * dy < r * r;
}

}  // namespace

Color progressColor(Color c) {
  // Example: a channel of 200 becomes 160.
  auto scale = [](uint8_t v) { return static_cast<uint8_t>(std::min(255.0f, v * 0.8f)); };
  return Color(scale(c.r), scale(c.g), scale(c.b), 150);
}

void drawLabelLines(Graphics& g, FontSize font, const std::string& label, float x, float y) {
  const float lh = g.lineHeight(font);
  int i = 0;
  for (const std::string& line : labelLines(label)) {
    g.text(font, line, x - g.textWidth(font, line) * 0.5f, y + static_cast<float>(i) * lh);
    ++i;
  }
}

void DwellButton::setup(const DwellButtonSetup& s, const UiContext& ctx) {
  pendingFire = fired = false;
  dwellState = DwellState::Idle;
  progress = outsideTime = 0;
  lastClickTime = 0;
  clickedOnce = false;
  frameDelta = 0;
  // Seeds the frame clock so the first update measures its gap from setup rather than from zero.
  lastUpdateTime = ctx.clock ? static_cast<uint32_t>(ctx.clock->micros()) : 0;
  fullText = s.text;
  label = prepareLabel(s.text);
  name = s.text;
  locked = ctx.parameters && ctx.parameters->containsName(name);
  centreX = s.centreX;
  centreY = s.centreY;
  dwellTime = s.dwellTime;
  aliveTime = s.aliveTime;
  selected = s.selected;
  colorNormal = s.colorNormal;
  colorSelected = s.colorSelected;
  soundNumber = s.soundNumber;
  momentary = s.momentary;
  starCount = s.starCount;
  iconSelected = s.iconSelected;
  iconNotSelected = s.iconNotSelected.loaded() ? s.iconNotSelected : s.iconSelected;
  iconScale = s.iconScale;
  clickOnly = hidden = alwaysLive = showStars = labelBelowIcon = false;
  setSize(s.size, ctx);
}

void DwellButton::setSize(float newSize, const UiContext& ctx) {
  size = newSize;
  radius = ctx.referenceLength() * size;
}

void DwellButton::selectAndFire(bool state) {
  selected = state;
  pendingFire = true;
}

void DwellButton::fire(UiContext& ctx) {
  fired = true;
  if (ctx.onFire) ctx.onFire(name);
  if (ctx.interfaceSoundOn && ctx.interfaceSound) ctx.interfaceSound->play(soundNumber);
}

void DwellButton::update(UiContext& ctx) {
  // In click-with-mouse mode gaze is ignored on every button except the alwaysLive ones.
  const bool forced = ctx.clickWithMouse && !alwaysLive;
  const float reference = alwaysLive ? static_cast<float>(ctx.windowHeight) : ctx.referenceLength();
  radius = reference * size;
  // Hidden or locked-out buttons return here without touching lastUpdateTime, so the next update
  // after a long pause sees a large frameDelta and starts afresh.
  if (hidden || !ctx.clock) return;
  if (ctx.buttonsLocked && !alwaysLive) return;
  if (ctx.offered) {
    const ImageHandle& icon = selected ? iconSelected : iconNotSelected;
    ctx.offered->push_back(OfferedTarget{fullText.empty() ? name : fullText, label,
                                         pixelCentre(ctx.windowWidth, ctx.windowHeight), radius, labelBelowIcon,
                                         icon.loaded()});
  }

  const int64_t nowMicros = ctx.clock->micros();
  const int64_t nowMillis = nowMicros / 1000;
  // Only the low 32 bits are kept; the unsigned subtraction still gives the right gap across a
  // wrap, e.g. from 4294967000 to 200 is 496 microseconds.
  const uint32_t now32 = static_cast<uint32_t>(nowMicros);
  frameDelta = static_cast<int>(std::min<uint32_t>(now32 - lastUpdateTime, INT_MAX));
  lastUpdateTime = now32;
  if (frameDelta > kNotOfferedMicros) {
    // Not offered for a while (its page was closed): it starts afresh, so a
    // page that opens under the gaze fires nothing before a whole dwell.
    frameDelta = 0;
    progress = 0;
    outsideTime = 0;
    dwellState = DwellState::Idle;
  }
  fired = false;
  if (ctx.progressReset) progress = 0;

  const Point centre = pixelCentre(ctx.windowWidth, ctx.windowHeight);
  const bool clicked = ctx.mouseClicked && strictlyInside(ctx.mouse, centre, radius);
  bool act = true;
  if (clicked) {
    lastClickTime = static_cast<uint32_t>(nowMillis);
    clickedOnce = true;
  } else {
    // Gaze counts when the mouse is the gaze source or the last tracker sample is under 100 ms
    // old.
    const bool usable = ctx.mouseIsGazeSource || nowMillis - ctx.lastGazeSampleTime < kGazeStaleMillis;
    if (!(usable && !forced && strictlyInside(ctx.gazePoint, centre, radius))) {
      handleGazeOutside(forced);
      act = false;
    }
  }
  if (act) {
    // Gaze over a forced or click-only button does nothing; only a click on
    // the button itself acts.
    if (forced || clickOnly || clicked) {
      // A forced or click-only button under the gaze, with no click, does nothing and keeps its
      // progress.
      if (clicked) handleClick(ctx);
    } else {
      handleDwell(ctx, nowMillis);
    }
  }
  // A press from selectAndFire is reported only after the gaze and click handling, so it outlives
  // the fired = false reset above.
  if (pendingFire) {
    fired = true;
    pendingFire = false;
  }
}

void DwellButton::handleGazeOutside(bool forced) {
  const uint32_t alive = valueOr(aliveTime, kFallbackAlive);
  // Once outsideTime passes the alive time it stops growing, and the button stays Idle until the
  // gaze comes back.
  if (locked || outsideTime > alive || forced || clickOnly) return;
  outsideTime = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{outsideTime} + static_cast<uint32_t>(frameDelta), UINT32_MAX));
  // Example: with an alive time of 1,500,000 µs and 16,667 µs frames, the progress survives 89
  // frames outside and is dropped on the 90th.
  if (outsideTime > alive) {
    progress = 0;
    dwellState = DwellState::Idle;
  } else {
    dwellState = DwellState::GraceRunning;
  }
}

void DwellButton::handleClick(UiContext& ctx) {
  // Alt+click only toggles the lock and clears the progress; it never fires.
  if (ctx.altHeld) {
    locked = !locked;
    if (ctx.parameters) {
      if (locked) {
        ctx.parameters->addName(name);
      } else {
        ctx.parameters->removeName(name);
      }
    }
    progress = 0;
    return;
  }
  if (locked) return;
  fire(ctx);
  selected = momentary ? false : !selected;
}

void DwellButton::handleDwell(UiContext& ctx, int64_t nowMillis) {
  if (locked) return;
  const uint32_t alive = valueOr(aliveTime, kFallbackAlive);
  const uint32_t dwell = valueOr(dwellTime, kFallbackDwell);
  // After firing, the progress stays at zero while the gaze stays inside, so holding the gaze does
  // not refire; leaving sets GraceRunning, and a return dwells again from zero.
  if (dwellState != DwellState::FiredInside) {
    progress = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{progress} + static_cast<uint32_t>(frameDelta), UINT32_MAX));
    dwellState = DwellState::Dwelling;
  }
  const bool recentClick =
      clickedOnce && static_cast<uint32_t>(nowMillis) - lastClickTime < kClickBlocksDwellMillis;
  // A frame gap longer than the alive time, or a click within the last 5 s, throws the progress
  // away.
  if (static_cast<int64_t>(alive) < frameDelta || recentClick) progress = 0;
  // Example: with a 1,000,000 µs dwell and 16,667 µs frames, the progress first exceeds the dwell
  // on the 60th dwelling frame.
  if (progress > dwell) {
    if (dwellState == DwellState::Dwelling) fire(ctx);
    dwellState = DwellState::FiredInside;
    progress = 0;
    selected = momentary ? false : !selected;
  }
  // Gaze inside restarts the grace period for the next time it leaves.
  outsideTime = 0;
}

void DwellButton::draw(Graphics& g, const UiContext& ctx) const {
  drawStill(g, ctx);
  drawLive(g, ctx);
}

void DwellButton::drawStill(Graphics& g, const UiContext& ctx) const {
  // alwaysLive buttons have no still body; only their live layer is drawn.
  if (shown(ctx) && !alwaysLive) drawBody(g);
}

void DwellButton::drawLive(Graphics& g, const UiContext& ctx) const {
  if (!shown(ctx)) return;
  const float h = static_cast<float>(g.height());
  const Point c = pixelCentre(g.width(), g.height());

  // Progress disc.
  const uint32_t dwell = valueOr(dwellTime, kFallbackDwell);
  g.setFill(true);
  if (progress > 0 && dwell > 0) {
    g.setColor(progressColor(colorSelected));
    g.circle(c.x, c.y, static_cast<float>(progress) / static_cast<float>(dwell) * radius);
  }
  // Centre dot.
  const bool dwelling = dwellState == DwellState::Dwelling || dwellState == DwellState::FiredInside;
  // The centre dot takes the normal colour while the gaze dwells or has just fired inside, and is
  // white otherwise.
  g.setColor(dwelling ? colorNormal : Color(255, 255, 255));
  g.setLineWidth(1.0f);
  g.circle(c.x, c.y, 0.005f * h);
  g.setColor(Color(0, 0, 0));
  g.setFill(false);
  g.circle(c.x, c.y, 0.005f * h);
  g.setFill(true);

  if (locked) {
    g.setColor(Color(255, 255, 255));
    drawLabelLines(g, FontSize::Small, "locked", c.x, c.y - 0.5f * radius);
  }
}

void DwellButton::drawBody(Graphics& g) const {
  const float h = static_cast<float>(g.height());
  const Point c = pixelCentre(g.width(), g.height());
  const Color ring = selected ? colorSelected : colorNormal;
  g.setLineWidth(0.01f * h);
  g.setFill(false);
  g.setColor(ring);
  g.circle(c.x, c.y, radius);
  if (doubleRing) {
    g.circle(c.x, c.y, 0.95f * radius);
    g.circle(c.x, c.y, 0.92f * radius);
  }
  const ImageHandle& icon = selected ? iconSelected : iconNotSelected;
  if (icon.loaded()) {
    const float half = iconScale * radius;
    // With a label below, the icon moves up by 0.6 of its half size to make room.
    const float top = c.y - half - (labelBelowIcon ? 0.6f * half : 0.0f);
    g.image(icon, c.x - half, top, 2.0f * half, 2.0f * half);
    if (labelBelowIcon) {
      const size_t lines = labelLines(label).size();
      g.setColor(Color(255, 255, 255));
      // One line starts 0.5 radius below the centre and two lines start at 0.4, so more lines
      // start higher.
      if (lines > 0)
        drawLabelLines(g, FontSize::Small, label, c.x,
                         c.y + 0.3f * radius + 0.2f * radius / static_cast<float>(lines));
    }
  } else {
    g.setColor(Color(255, 255, 255));
    // Without an icon the label sits 0.03 of the window height below the centre.
    drawLabelLines(g, FontSize::Small, label, c.x, (centreY + 0.03f) * h);
  }
  if (starCount != 0 && showStars) {
    g.setColor(Color(255, 255, 255));
    // A negative starCount draws no stars.
    drawLabelLines(g, FontSize::Small, std::string(static_cast<size_t>(std::max(0, starCount)), '*'), c.x,
                     c.y - 0.5f * radius);
  }
}

}  // namespace sorvane
