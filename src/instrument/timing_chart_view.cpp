/*
 * Draws the timing chart of a scored run through Graphics. It paints a framed panel, then a header
 * with the title, the subtitle and a colour key, then a plot whose x axis maps quarters 0..songEnd
 * and whose y axis maps a deviation of ±range, with the range taken from chartRange. Each hit note
 * gets a stem from the centre line to a coloured dot. Missed notes get a cross and wrong notes a
 * triangle, each in its own row under the plot. Sizes follow the rectangle height and the font
 * line heights, and the function stops after the header when no plot area is left.
 */
#include "instrument/timing_chart_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvane {

namespace {

const Color kPanel{24, 24, 34};
const Color kFrame{120, 120, 130};
const Color kGrid{70, 70, 82};
const Color kText{230, 230, 230};
const Color kDim{160, 160, 170};

// Signed, two decimals: 0.5 gives "+0.50" and -0.25 gives "-0.25".
std::string quarters(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.2f", static_cast<double>(v));
  return buf;
}

// The sign is ignored and the bounds are inclusive: -0.125 is close, 0.2 is near and 0.3 is far.
Color markColour(float deviation) {
  const float d = std::fabs(deviation);
  if (d <= 0.125f) return kChartClose;
  if (d <= 0.25f) return kChartNear;
  return kChartFar;
}

// Spacing of the labelled ticks along the song: 4 quarters, doubled until
// at most a dozen fit.
int tickStep(float songEnd) {
  // songEnd 200 divides into 50, 25 and 12.5 ticks for steps 4, 8 and 16, and 6.25 for step 32,
  // which is the step returned.
  int step = 4;
  while (songEnd / static_cast<float>(step) > 12) step *= 2;
  return step;
}

// Right-aligns by moving the start left by the measured width; the y is the text baseline.
void rightText(Graphics& g, FontSize f, const std::string& t, float right, float baseline) {
  g.text(f, t, right - g.textWidth(f, t), baseline);
}

void cross(Graphics& g, float x, float y, float r) {
  g.line(x - r, y - r, x + r, y + r);
  g.line(x - r, y + r, x + r, y - r);
}

}  // namespace

// Only hit notes count. A largest |deviation| of 0.3 rounds up to 0.5, and the result is never
// below kScoringWindow, which is also the result when nothing was hit.
float chartRange(const RunTimings& t) {
  float most = 0;
  for (const NoteTiming& n : t.notes)
    if (n.hit) most = std::max(most, std::fabs(n.deviation));
  return std::max(kScoringWindow, std::ceil(most / 0.25f) * 0.25f);
}

void drawTimingChart(Graphics& g, const TimingChart& c, float x, float y, float w, float h) {
  const float pad = 0.04f * h;
  const float line = std::max(1.0f, 0.004f * h);
  const float small = g.lineHeight(FontSize::Small), medium = g.lineHeight(FontSize::Medium);
  g.setFill(true);
  g.setColor(kPanel);
  g.rect(x, y, w, h);
  g.setFill(false);
  g.setLineWidth(line);
  g.setColor(kFrame);
  g.rect(x, y, w, h);
  g.setFill(true);

  // Header: title and summary at the left, the colour key at the right.
  g.setColor(kText);
  const float titleBase = y + pad + 0.8f * medium;
  g.text(FontSize::Medium, c.title, x + pad, titleBase);
  g.setColor(kDim);
  g.text(FontSize::Small, c.subtitle, x + pad, titleBase + 1.1f * small);
  // The key is laid out right to left: each label is right-aligned at keyRight, its dot goes just
  // left of it, and keyRight then steps past the dot. So "wrong" ends up rightmost.
  float keyRight = x + w - pad;
  const float dot = 0.3f * small;
  for (const auto& [colour, label] : {std::pair{kChartWrong, "wrong"}, {kChartMissed, "missed"},
                                      {kChartFar, "further"}, {kChartNear, "\xC2\xB1" "1/4 q"}, {kChartClose, "\xC2\xB1" "1/8 q"}}) {
    g.setColor(kDim);
    rightText(g, FontSize::Small, label, keyRight, titleBase);
    keyRight -= g.textWidth(FontSize::Small, label) + dot * 1.5f;
    g.setColor(colour);
    g.circle(keyRight, titleBase - dot, dot);
    keyRight -= dot * 3.5f;
  }

  // Plot area, with rows for missed and wrong notes and the tick labels below.
  const float labelW = g.textWidth(FontSize::Small, "missed  +0.50 q");
  const float left = x + pad + labelW, right = x + w - pad;
  const float top = titleBase + 2.2f * small;
  const float rowH = 1.4f * small;
  // Leaves 3.4 rows below the plot for the missed row (0.9), the wrong row (1.9) and the tick
  // labels (3.1).
  const float bottom = y + h - pad - 3.4f * rowH;
  const float mid = (top + bottom) / 2, half = (bottom - top) / 2;
  if (right <= left || bottom <= top) return;
  const float range = chartRange(c.timings);
  // At least 1, so px never divides by zero.
  const float songEnd = std::max(1.0f, c.songEnd);
  // Both mappings clamp, so out-of-range values pin to the plot edges. py(range) is top, because
  // late deviations are positive and screen y grows downward.
  const auto px = [&](float q) { return left + std::clamp(q, 0.0f, songEnd) / songEnd * (right - left); };
  const auto py = [&](float d) { return mid - std::clamp(d, -range, range) / range * half; };

  // Grid: on time, half the range and the whole range either way.
  g.setLineWidth(line);
  // With range 0.5 this draws lines labelled "-0.50 q", "-0.25 q", "+0.25 q" and "+0.50 q".
  for (float f : {-1.0f, -0.5f, 0.5f, 1.0f}) {
    g.setColor(kGrid);
    g.line(left, py(f * range), right, py(f * range));
    g.setColor(kDim);
    rightText(g, FontSize::Small, quarters(f * range) + " q", left - pad / 2, py(f * range) + 0.3f * small);
  }
  g.setColor(kDim);
  g.text(FontSize::Small, "late", x + pad, py(range) + 0.3f * small);
  g.text(FontSize::Small, "early", x + pad, py(-range) + 0.3f * small);
  g.setColor(kText);
  g.setLineWidth(1.5f * line);
  g.line(left, mid, right, mid);
  rightText(g, FontSize::Small, "on time", left - pad / 2, mid + 0.3f * small);

  // Ticks along the song, in quarters.
  const float missedY = bottom + 0.9f * rowH, wrongY = bottom + 1.9f * rowH, ticksY = bottom + 3.1f * rowH;
  g.setLineWidth(line);
  const int step = tickStep(songEnd);
  // Ticks run from 0 up to songEnd inclusive. Their lines reach down through the missed and wrong
  // rows.
  for (int q = 0; static_cast<float>(q) <= songEnd; q += step) {
    g.setColor(kGrid);
    g.line(px(static_cast<float>(q)), top, px(static_cast<float>(q)), bottom + 2.4f * rowH);
    g.setColor(kDim);
    const std::string t = std::to_string(q);
    g.text(FontSize::Small, t, px(static_cast<float>(q)) - g.textWidth(FontSize::Small, t) / 2, ticksY);
  }
  // Placed three digit widths left of the plot, so it clears the "0" tick label centred on `left`.
  rightText(g, FontSize::Small, "quarters", left - g.textWidth(FontSize::Small, "000"), ticksY);
  rightText(g, FontSize::Small, "missed", left - pad / 2, missedY + 0.3f * small);
  rightText(g, FontSize::Small, "wrong", left - pad / 2, wrongY + 0.3f * small);

  // The notes.
  const float r = std::max(2.5f, 0.012f * h);
  for (const NoteTiming& n : c.timings.notes) {
    const float nx = px(n.start);
    // A missed note has no deviation, so it gets only a cross and skips the stem.
    if (!n.hit) {
      g.setColor(kChartMissed);
      g.setLineWidth(1.5f * line);
      cross(g, nx, missedY, r);
      continue;
    }
    const Color colour = markColour(n.deviation);
    // The stem is drawn half-transparent under the full-colour dot.
    g.setColor(Color(colour.r, colour.g, colour.b, 150));
    g.setLineWidth(line);
    g.line(nx, mid, nx, py(n.deviation));
    g.setColor(colour);
    g.circle(nx, py(n.deviation), r);
  }
  g.setColor(kChartWrong);
  // Wrong notes are downward-pointing triangles at their played position.
  for (const PlayedNote& p : c.timings.wrong) {
    const float wx = px(p.position);
    g.polygon({{wx - r, wrongY - r}, {wx + r, wrongY - r}, {wx, wrongY + r}});
  }
}

}  // namespace sorvane
