// The adaptive gaze filter on synthetic traces: fixations with Gaussian
// noise at several tracker rates, blinks, wild samples and a nystagmus.

#include "gaze/adaptive_gaze_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gaze/gaze_filter.h"
#include "platform/clock.h"

namespace sorvane {
namespace {

constexpr float kScreen = 768.0f;
constexpr float kPi = 3.14159265f;

// A trace: where the eyes are at time t (ms), and whether a sample is lost.
struct Trace {
  double rate = 60.0;
  double noisePx = 20.0;
  uint64_t seed = 1;
  std::function<GazePoint(double)> eyes;
  std::function<bool(double)> lost = [](double) { return false; };
};

struct Output {
  double t;
  GazePoint raw, point;
};

std::vector<Output> run(AdaptiveGazeFilter& f, const Trace& tr, double fromMs, double toMs) {
  std::mt19937_64 rng(tr.seed);
  std::normal_distribution<double> n(0.0, tr.noisePx);
  std::vector<Output> out;
  const double period = 1000.0 / tr.rate;
  for (double t = std::ceil(fromMs / period) * period; t < toMs; t += period) {
    if (tr.lost(t)) continue;
    GazePoint e = tr.eyes(t);
    GazePoint raw{static_cast<float>(e.x + n(rng)), static_cast<float>(e.y + n(rng)), 0.0f};
    out.push_back({t, raw, f.filter(raw, kScreen, static_cast<uint32_t>(std::lround(t)))});
  }
  return out;
}

float dist(GazePoint a, GazePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

const GazePoint kA{400, 300, 0}, kB{600, 300, 0};

// A at first, B from 2000 ms.
GazePoint aThenB(double t) { return t < 2000 ? kA : kB; }

// Every rate: the point settles on A, never wanders off it, and follows the
// look at B within the confirmation time and a sample or two, the same in
// milliseconds at every rate.
TEST(AdaptiveGazeFilter, FollowsANewFixationAsFastAtEveryRate) {
  for (double rate : {30.0, 60.0, 90.0, 120.0}) {
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " seed " + std::to_string(seed));
      AdaptiveGazeFilter f;
      Trace tr;
      tr.rate = rate;
      tr.seed = seed;
      tr.eyes = aThenB;
      double arrivedAtB = -1;
      float worstOnA = 0;
      for (const Output& o : run(f, tr, 0, 3000)) {
        if (o.t >= 1000 && o.t < 2000) worstOnA = std::max(worstOnA, dist(o.point, kA));
        if (arrivedAtB < 0 && dist(o.point, kB) < 50) arrivedAtB = o.t;
        if (arrivedAtB >= 0 && o.t > arrivedAtB + 300) {
          EXPECT_LT(dist(o.point, kB), rate < 60 ? 16 : 12) << "at " << o.t;
        }
      }
      EXPECT_LT(worstOnA, rate < 60 ? 18 : 15);  // a mean, not a follower of the noise
      ASSERT_GE(arrivedAtB, 2000);
      EXPECT_LE(arrivedAtB - 2000, 2 * 1000.0 / rate + 40) << "late at " << rate << " Hz";
      const GazePrecision m = f.measured();
      EXPECT_NEAR(m.rateHz, rate, 0.05 * rate);
      EXPECT_NEAR(m.noisePx, 20, 6);
      EXPECT_EQ(m.oscillationPx, 0);
    }
  }
}

// A sample back after a blink is judged against the fixation before it: on
// the same spot nothing changes, on a new one the point gets there as fast
// as without a blink. Lost samples (0, 0) change nothing.
TEST(AdaptiveGazeFilter, BlinkCostsNoTime) {
  struct Case {
    const char* name;
    GazePoint after;
  } cases[] = {{"same spot", kA}, {"new spot", kB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdaptiveGazeFilter f;
    Trace tr;
    tr.eyes = [&](double t) { return t < 2000 ? kA : c.after; };
    tr.lost = [](double t) { return t >= 1850 && t < 2050; };  // a 200 ms blink
    run(f, tr, 0, 1850);
    const GazePoint before = f.point();
    EXPECT_EQ(f.filter(GazePoint{0, 0, 0}, kScreen, 1900).x, before.x);
    double there = -1;
    for (const Output& o : run(f, tr, 2050, 2600)) {
      if (there < 0 && dist(o.point, c.after) < 50) there = o.t;
      if (c.after.x == kA.x) {
        EXPECT_LT(dist(o.point, kA), 12) << "at " << o.t;
      }
    }
    ASSERT_GE(there, 2050);
    EXPECT_LE(there, 2050 + 3 * 1000.0 / 60 + 1);
  }
}

// Two wild samples in a row (the heavy tail of a tracker's noise) do not
// move the point at 60 Hz and above.
TEST(AdaptiveGazeFilter, TwoWildSamplesMoveNothing) {
  AdaptiveGazeFilter f;
  Trace tr;
  tr.eyes = [](double) { return kA; };
  run(f, tr, 0, 2000);
  const GazePoint before = f.point();
  f.filter(GazePoint{560, 320, 0}, kScreen, 2000);
  const GazePoint after = f.filter(GazePoint{565, 310, 0}, kScreen, 2017);
  EXPECT_LT(dist(after, before), 5);
}

// A player with nystagmus: the swing is measured and averaged; the point
// stays near the middle of the swing instead of jumping to its ends, and a
// look at another key still moves it.
TEST(AdaptiveGazeFilter, AveragesANystagmus) {
  for (double rate : {30.0, 60.0, 120.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    AdaptiveGazeFilter f;
    Trace tr;
    tr.rate = rate;
    tr.noisePx = 15;
    // Two seconds to measure the swing, then a look at B.
    tr.eyes = [](double t) {
      GazePoint p = t < 3000 ? kA : kB;
      p.x += static_cast<float>(45 * std::sin(2 * kPi * 4 * t / 1000));
      return p;
    };
    float worst = 0;
    double atB = -1;
    for (const Output& o : run(f, tr, 0, 4500)) {
      if (o.t >= 2000 && o.t < 3000) worst = std::max(worst, dist(o.point, kA));
      if (o.t >= 3400) worst = std::max(worst, dist(o.point, kB));
      if (atB < 0 && dist(o.point, kB) < 60) atB = o.t;
    }
    EXPECT_LT(worst, 30);
    EXPECT_GE(atB, 3000);
    EXPECT_LE(atB, 3300);
    EXPECT_NEAR(f.measured().oscillationPx, 45, 20);
  }
}

// Started from a gaze check's figures, the filter averages a swing from its
// first samples and trusts the check's rate.
TEST(AdaptiveGazeFilter, StartsFromAGazeCheck) {
  AdaptiveGazeFilter f;
  GazePrecision check;
  check.rateHz = 60;
  check.noisePx = 15;
  check.oscillationPx = 45;
  f.seed(check);
  Trace tr;
  tr.noisePx = 15;
  tr.eyes = [](double t) { return GazePoint{static_cast<float>(kA.x + 45 * std::sin(2 * kPi * 4 * t / 1000)), kA.y, 0}; };
  float worst = 0;
  for (const Output& o : run(f, tr, 0, 1500))
    if (o.t >= 300) worst = std::max(worst, dist(o.point, kA));
  EXPECT_LT(worst, 30);
  EXPECT_GT(f.measured().oscillationPx, 0);
}

// GazeFilter runs the adaptive filter unless the classic one is chosen.
TEST(AdaptiveGazeFilter, GazeFilterChoosesAdaptiveByDefault) {
  ManualClock clock;
  for (bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic" : "adaptive");
    GazeFilter filter(clock);
    filter.setClassic(classic);
    GazePoint out;
    for (int i = 1; i <= 5; ++i) out = filter.filterGaze(GazePoint{500, 400, 0}, kScreen, static_cast<uint32_t>(i * 17));
    EXPECT_EQ(filter.adaptive().measured().rateHz > 0, !classic);
    EXPECT_EQ(out, (GazePoint{500, 400, 0}));
    EXPECT_TRUE(filter.wasFixation());
  }
}

}  // namespace
}  // namespace sorvane
