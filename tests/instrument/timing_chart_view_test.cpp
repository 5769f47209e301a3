// The timing chart: where each note's mark lands and how it is told apart.

#include "instrument/timing_chart_view.h"

#include <gtest/gtest.h>

#include "support/fake_graphics.h"

namespace sorvane {
namespace {

// Notes at quarters 0, 2, 4 and 6 are on time, 0.2 late, 0.4 early and unmatched; one wrong note
// falls at quarter 5.
TimingChart chart() {
  TimingChart c;
  c.title = "Song";
  c.subtitle = "today";
  c.songEnd = 8;
  c.timings.notes = {{0, 0, true, 0.0f}, {1, 2, true, 0.2f}, {2, 4, true, -0.4f}, {3, 6, false, 0}};
  c.timings.wrong = {{9, 5.0f}};
  return c;
}

// Keeps the calls of one colour, skipping text and lines, so only discs and polygons remain.
std::vector<DrawCall> marks(const RecordingGraphics& g, Color c) {
  std::vector<DrawCall> out;
  for (const DrawCall& d : g.calls)
    if (d.color == c && d.op != "text" && d.op != "line") out.push_back(d);
  return out;
}

TEST(TimingChartView, LateAboveEarlyBelowMissedAndWrongInTheirRows) {
  RecordingGraphics g(1280, 640);
  drawTimingChart(g, chart(), 0, 0, 1280, 640);
  // The colour key draws one disc of each colour first; the notes follow.
  const auto close = marks(g, kChartClose), near = marks(g, kChartNear), far = marks(g, kChartFar);
  // Each colour has two marks: the disc in the colour key and the note's mark, so index 1 is the
  // note.
  ASSERT_EQ(close.size(), 2u);
  ASSERT_EQ(near.size(), 2u);
  ASSERT_EQ(far.size(), 2u);
  const DrawCall& onTime = close[1];
  const DrawCall& late = near[1];
  const DrawCall& early = far[1];
  EXPECT_LT(late.y, onTime.y) << "late is above the centre line";
  EXPECT_GT(early.y, onTime.y);
  // The vertical offset is proportional to the timing: 0.2 late sits half as far from the centre
  // line as 0.4 early, within 1 px.
  EXPECT_NEAR(onTime.y - late.y, (early.y - onTime.y) / 2, 1.0f) << "0.2 q late, 0.4 q early";
  EXPECT_LT(onTime.x, late.x);
  EXPECT_LT(late.x, early.x);

  std::vector<DrawCall> missed;
  for (const DrawCall& d : g.of("line"))
    if (d.color == kChartMissed) missed.push_back(d);
  // The missed note is drawn as a cross of two lines in the missed colour.
  ASSERT_EQ(missed.size(), 2u) << "one cross";
  EXPECT_GT(missed[0].y, early.y) << "below the plot";
  const auto wrong = g.of("polygon");
  ASSERT_FALSE(wrong.empty());
  // The last polygon is the wrong-note mark.
  EXPECT_EQ(wrong.back().color, kChartWrong);
  EXPECT_GT(wrong.back().points[2].y, missed[0].y) << "the wrong row lies under the missed row";
  const float wrongX = wrong.back().points[2].x, missedX = (missed[0].x + missed[0].w) / 2;
  EXPECT_GT(wrongX, early.x) << "at 5 quarters, between the notes at 4 and 6";
  EXPECT_LT(wrongX, missedX);
}

TEST(TimingChartView, RangeWidensOnlyForFarMatches) {
  RunTimings t;
  // With no notes the range is 0.5; an early match of 0.3 and an unmatched note leave it there.
  EXPECT_FLOAT_EQ(chartRange(t), 0.5f);
  t.notes = {{0, 0, true, -0.3f}, {1, 1, false, 0}};
  EXPECT_FLOAT_EQ(chartRange(t), 0.5f);
  t.notes.push_back({2, 2, true, 0.6f});  // matched through the 0.3 s rule at a fast tempo
  // A match 0.6 late widens the range to 0.75.
  EXPECT_FLOAT_EQ(chartRange(t), 0.75f);
}

}  // namespace
}  // namespace sorvane
