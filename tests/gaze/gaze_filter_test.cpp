#include "gaze/gaze_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

// Screen height 1000 px: a fixation allows 0.7 px per ms of sample interval,
// a new fixation jumps when 50 px away, a saccade (N < 2) is faster than 1 px/ms.
constexpr float kScreen = 1000.0f;
constexpr int kUnchecked = -1;

struct Step {
  int atMs;
  float x, y;
  int fixation;      // expected wasFixation() after the step, or kUnchecked
  float wantX, wantY;  // expected filtered point after the step
};

struct FilterCase {
  std::string name;
  int samples;
  bool ignoreAfterBlink;
  std::vector<Step> steps;
};

class GazeFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(GazeFilterCases, FilteredPointFollowsTheSamples) {
  const FilterCase& c = GetParam();
  ManualClock clock;
  GazeFilter filter(clock);
  filter.setClassic(true);
  filter.setFixationSamples(c.samples);
  filter.setIgnoreAfterBlink(c.ignoreAfterBlink);
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    clock.setMicros(int64_t{s.atMs} * 1000);
    GazePoint out = filter.filterGaze(GazePoint{s.x, s.y, 0.0f}, kScreen);
    SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(s.atMs) + " ms");
    if (s.fixation != kUnchecked) {
      EXPECT_EQ(filter.wasFixation(), s.fixation == 1);
    }
    EXPECT_NEAR(out.x, s.wantX, 1e-3);
    EXPECT_NEAR(out.y, s.wantY, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filter, GazeFilterCases,
    ::testing::Values(
        // The first call has no interval: no fixation. The first fixation far
        // away jumps; the next pulls 5 % of the way.
        FilterCase{"SteadyGazeJumpsThenSmooths", 2, false,
                   {{10, 500, 500, 0, 0, 0},
                    {20, 500, 500, 1, 500, 500},
                    {30, 510, 500, 1, 500.5f, 500},
                    {40, 510, 500, 1, 500.975f, 500}}},
        // A new fixation close by (< 50 px) smooths instead of jumping.
        FilterCase{"NearNewFixationSmooths", 2, false,
                   {{10, 20, 0, 0, 0, 0}, {20, 20, 0, 1, 1, 0}}},
        // One outlier breaks the fixation for N samples; the point stays put.
        FilterCase{"OutlierBreaksFixationForNSamples", 2, false,
                   {{10, 500, 500, 0, 0, 0},
                    {20, 500, 500, 1, 500, 500},
                    {30, 800, 500, 0, 500, 500},
                    {40, 500, 500, 0, 500, 500},
                    {50, 510, 500, 1, 500.5f, 500}}},
        FilterCase{"OutlierBreaksThreeSampleFixationThreeTimes", 3, false,
                   {{10, 500, 500, 0, 0, 0},
                    {20, 500, 500, 0, 0, 0},  // ring still holds one zero entry
                    {30, 500, 500, 1, 500, 500},
                    {40, 900, 500, 0, 500, 500},
                    {50, 500, 500, 0, 500, 500},
                    {60, 500, 500, 0, 500, 500},
                    {70, 500, 500, 1, 500, 500}}},
        // Samples further apart than 2 x 1000/28 ms never form a fixation.
        FilterCase{"SlowSamplesNeverFixate", 2, false,
                   {{72, 500, 500, 0, 0, 0}, {144, 500, 500, 0, 0, 0}, {216, 500, 500, 0, 0, 0}}},
        FilterCase{"SamplesJustInsideTheGapFixate", 2, false,
                   {{71, 500, 500, 0, 0, 0}, {142, 500, 500, 1, 500, 500}}},
        // Two samples in the same millisecond: a zero interval is no fixation.
        FilterCase{"ZeroIntervalIsNoFixation", 2, false,
                   {{10, 500, 500, 0, 0, 0}, {20, 500, 500, 1, 500, 500}, {20, 500, 500, 0, 500, 500}}},
        // N < 2: fast moves jump, slow ones smooth.
        FilterCase{"SingleSampleSaccadeJumps", 1, false,
                   {{10, 500, 500, kUnchecked, 500, 500},
                    {20, 505, 500, kUnchecked, 500.25f, 500},
                    {100, 600, 500, kUnchecked, 600, 500}}},
        // Two differing samples in the same millisecond count as a saccade.
        FilterCase{"SingleSampleZeroIntervalJumps", 1, false,
                   {{10, 500, 500, kUnchecked, 500, 500}, {10, 700, 500, kUnchecked, 700, 500}}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

struct BlinkCase {
  int samples;
  bool ignoreAfterBlink;
  int firstAtStart;  // ms at which the point first reaches the first fixation
  int firstAfterGap;  // ms at which it first reaches the fixation after the gap
};

// Samples every 10 ms: (500, 500) from 1000 to 1190 ms, none for 110 ms
// (a blink), then (300, 300). The ring starts with zero times, so start-up
// looks like a gap too.
TEST(GazeFilter, BlinkFilterHoldsThePointAfterAGap) {
  const BlinkCase cases[] = {
      {2, true, 1150, 1450},
      {2, false, 1010, 1310},
      {1, true, 1150, 1450},
      {1, false, 1010, 1300},  // at 1000 ms the long first interval makes it slow: smoothing
  };
  for (const BlinkCase& c : cases) {
    SCOPED_TRACE("N " + std::to_string(c.samples) + " blink " + std::to_string(c.ignoreAfterBlink));
    ManualClock clock;
    GazeFilter filter(clock);
    filter.setClassic(true);
    filter.setFixationSamples(c.samples);
    filter.setIgnoreAfterBlink(c.ignoreAfterBlink);
    int reachedFirst = -1, reachedSecond = -1;
    for (int t = 1000; t <= 1600; t += 10) {
      if (t >= 1200 && t < 1300) continue;
      float v = t < 1200 ? 500.0f : 300.0f;
      clock.setMicros(int64_t{t} * 1000);
      GazePoint out = filter.filterGaze(GazePoint{v, v, 0}, kScreen);
      if (reachedFirst < 0 && out.x == 500.0f) reachedFirst = t;
      if (reachedSecond < 0 && out.x == 300.0f) reachedSecond = t;
    }
    EXPECT_EQ(reachedFirst, c.firstAtStart);
    EXPECT_EQ(reachedSecond, c.firstAfterGap);
  }
}

TEST(GazeFilter, ShrinkingTheSampleCountKeepsFiltering) {
  ManualClock clock;
  GazeFilter filter(clock);
  filter.setClassic(true);
  filter.setFixationSamples(6);
  for (int t = 10; t <= 50; t += 10) {
    clock.setMicros(t * 1000);
    filter.filterGaze(GazePoint{400, 400, 0}, kScreen);
  }
  filter.setFixationSamples(2);  // the write position (5) now lies past N
  clock.setMicros(60'000);
  filter.filterGaze(GazePoint{400, 400, 0}, kScreen);
  clock.setMicros(70'000);
  GazePoint out = filter.filterGaze(GazePoint{400, 400, 0}, kScreen);
  EXPECT_TRUE(filter.wasFixation());
  EXPECT_EQ(out, (GazePoint{400, 400, 0}));
}

TEST(GazeFilter, SampleCountStaysWithinTheRing) {
  ManualClock clock;
  GazeFilter filter(clock);
  filter.setClassic(true);
  filter.setFixationSamples(0);
  EXPECT_EQ(filter.fixationSamples(), 1);
  filter.setFixationSamples(51);
  EXPECT_EQ(filter.fixationSamples(), 50);
}

// Samples 16 ms apart scattering 12 px about their centre: beyond the
// classic limit (0.7 px/ms x 16 = 11.2 px), within a noisy tracker's (21).
TEST(GazeFilter, DispersionSettingDecidesWhatScatterIsAFixation) {
  for (int dispersion : {7, 21}) {
    SCOPED_TRACE(dispersion);
    ManualClock clock;
    GazeFilter filter(clock);
    filter.setClassic(true);
    filter.setDispersion(dispersion);
    int fixations = 0;
    for (int i = 0; i < 20; ++i) {
      clock.advanceMillis(16);
      fixations += filter.isFixation(500.0f + (i % 2 ? 12.0f : -12.0f), 500.0f, kScreen) ? 1 : 0;
    }
    EXPECT_EQ(fixations, dispersion == 7 ? 0 : 19);
  }
  ManualClock clock;
  GazeFilter filter(clock);
  filter.setClassic(true);
  filter.setDispersion(-3);
  EXPECT_EQ(filter.dispersion(), 1);
}

TEST(GazeFilter, BlinkFilterLabelCarriesTheSetting) {
  EXPECT_EQ(blinkFilterLabel(150), "Ignore 150ms;after Blink");
}

struct MouseCase {
  const char* name;
  float dispersion;
  float fromX, toX;  // a move along x between two events at 30 frames per second
  bool followed;
};

TEST(MouseFilter, FollowsOnlySlowEnoughMotion) {
  // Window height 500 px at 30 fps: with factor 1 the mouse may move
  // 500 / 30 = 16.7 px between events.
  const MouseCase cases[] = {
      {"default factor follows anything", 4.1f, 0, 900, true},
      {"slow move followed", 1.0f, 100, 116, true},
      {"fast move dropped", 1.0f, 100, 117, false},
      {"factor zero follows nothing that moves", 0.0f, 100, 101, false},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    MouseFilter filter;
    filter.setDispersionFactor(c.dispersion);
    filter.accept(c.fromX, 0, GazePoint{}, 500, 30);
    EXPECT_EQ(filter.accept(c.toX, 0, GazePoint{}, 500, 30), c.followed);
  }
}

TEST(MouseFilter, FirstEventIsMeasuredFromTheCurrentPoint) {
  MouseFilter filter;
  filter.setDispersionFactor(1.0f);
  EXPECT_FALSE(filter.accept(300, 0, GazePoint{0, 0, 0}, 500, 30));
  EXPECT_TRUE(filter.accept(305, 0, GazePoint{0, 0, 0}, 500, 30));  // measured from 300 now
}

TEST(MouseFilter, DispersionNeverBelowZero) {
  MouseFilter filter;
  filter.setDispersionFactor(-0.1f);
  EXPECT_EQ(filter.dispersionFactor(), 0.0f);
}

}  // namespace
}  // namespace sorvane
