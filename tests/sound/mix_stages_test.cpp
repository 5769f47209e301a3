// The mixer's last stages in block form against their frame-by-frame
// definitions: the safety limiter, the gain follower and the vector loops
// of the mix, over odd block sizes (vector tails) and hostile samples.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/gain_follower.h"
#include "sound/mix_kernels.h"
#include "sound/safety_limiter.h"

namespace sorvane {
namespace {

// A dense piece in miniature: loud chord onsets decaying over a few
// thousand frames, quiet stretches between them, and one loud burst long
// enough to hold the limiter down; silence after frame 40,000.
std::vector<float> loudPassage(int frames, float scale, uint32_t seed) {
  std::vector<float> s(frames);
  uint32_t x = seed;
  for (int i = 0; i < frames; ++i) {
    x = x * 1664525u + 1013904223u;
    const float noise = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    const float onset = std::exp(-static_cast<float>(i % 3000) / 700.0f);
    const float burst = i > 20000 && i < 20900 ? 1.5f : 0.0f;
    s[i] = i < 40000 ? scale * (onset + burst) * noise : 0.0f;
  }
  return s;
}

uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(SafetyLimiterBlock, FollowsTheFrameByFrameLimiterAtAnyBlockSize) {
  const struct {
    float scale;  // of the passage: quiet, around the threshold, far above it
    int block;
  } cases[] = {{0.3f, 512}, {0.9f, 1}, {0.9f, 3}, {0.9f, 63}, {0.9f, 64}, {0.9f, 65},
               {0.9f, 512}, {4.0f, 1024}, {4.0f, 37}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " block " << c.block);
    const int frames = 100000;  // the release ends within the silence
    std::vector<float> left = loudPassage(frames, c.scale, 1), right = loudPassage(frames, c.scale, 2);
    std::vector<float> refL = left, refR = right;
    SafetyLimiter block(48000.0), frame(48000.0);
    for (int i = 0; i < frames; ++i) frame.process(refL[i], refR[i]);
    for (int at = 0; at < frames; at += c.block)
      block.processBlock(left.data() + at, right.data() + at, std::min(c.block, frames - at));
    float worst = 0.0f;
    for (int i = 0; i < frames; ++i) {
      worst = std::max({worst, std::fabs(left[i] - refL[i]), std::fabs(right[i] - refR[i])});
      // The ceiling, give or take the rounding of sample x gain.
      ASSERT_LE(std::fabs(left[i]), SafetyLimiter::kCeiling + 1e-6f) << i;
      ASSERT_LE(std::fabs(right[i]), SafetyLimiter::kCeiling + 1e-6f) << i;
    }
    EXPECT_LE(worst, 2e-6f);
    EXPECT_NEAR(block.gain(), frame.gain(), 1e-6f);
    if (c.scale < SafetyLimiter::kThreshold) {
      // Below the threshold the limiter is not there at all.
      EXPECT_EQ(left, loudPassage(frames, c.scale, 1));
      EXPECT_EQ(block.gain(), 1.0f);
    } else {
      // Its release ends at exactly 1, as the frame-by-frame one does.
      EXPECT_EQ(frame.gain(), 1.0f);
      EXPECT_EQ(block.gain(), 1.0f);
    }
  }
}

TEST(SafetyLimiterBlock, NonFiniteSamplesBecomeSilenceAndLeaveTheGainAlone) {
  std::vector<float> left(100, 0.1f), right(100, -0.1f);
  left[5] = NAN;
  right[5] = INFINITY;
  left[70] = -INFINITY;
  right[99] = NAN;
  SafetyLimiter limiter;
  limiter.processBlock(left.data(), right.data(), 100);
  for (int i : {5, 70}) EXPECT_EQ(left[i], 0.0f) << i;
  for (int i : {5, 99}) EXPECT_EQ(right[i], 0.0f) << i;
  EXPECT_EQ(left[6], 0.1f);
  EXPECT_EQ(limiter.gain(), 1.0f);
}

TEST(GainFollowerFill, GivesTheSameGainsAsStepFrameByFrame) {
  // Falling to its floor, oscillating there, climbing to 0.99 and holding.
  const float peaks[] = {0.2f, 1.0f, 1.0f, 1.0f, 0.95f, 0.5f, 0.0f, 0.0f, 2.0f, 0.0f};
  GainFollower stepped, filled;
  std::vector<float> gains(2500);
  for (float peak : peaks) {
    filled.fill(peak, 2.5f, gains.data(), static_cast<int>(gains.size()));
    for (size_t i = 0; i < gains.size(); ++i)
      ASSERT_EQ(bitsOf(gains[i]), bitsOf(stepped.step(peak) * 2.5f)) << "peak " << peak << " frame " << i;
  }
  EXPECT_EQ(filled.value(), stepped.value());
}

TEST(MixKernels, MatchThePlainLoopsBitForBitIncludingTails) {
  for (int n : {0, 1, 3, 4, 7, 8, 9, 513}) {
    SCOPED_TRACE(n);
    std::vector<float> a = loudPassage(n, 0.7f, 3), b = loudPassage(n, 0.4f, 4);
    std::vector<float> d1 = loudPassage(n, 0.2f, 5), d2 = d1, gains = loudPassage(n, 1.0f, 6);
    mix::addScaled(d1.data(), a.data(), 0.37f, n);
    mix::addFolded(d1.data(), a.data(), b.data(), 1.3f, n);
    mix::scale(d1.data(), 0.91f, n);
    mix::scaleBy(d1.data(), gains.data(), n);
    for (int i = 0; i < n; ++i) {
      d2[i] += a[i] * 0.37f;
      d2[i] += (a[i] + b[i]) * 1.3f * 0.5f;
      d2[i] *= 0.91f;
      d2[i] *= gains[i];
    }
    EXPECT_EQ(d1, d2);
    std::vector<float> out(2 * n);
    mix::interleave(out.data(), a.data(), b.data(), n);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(out[2 * i], a[i]);
      ASSERT_EQ(out[2 * i + 1], b[i]);
      peak = std::max({peak, std::fabs(a[i]), std::fabs(b[i])});
    }
    EXPECT_EQ(mix::peakAbs(a.data(), b.data(), n), peak);
  }
}

TEST(MixKernels, PeakPassesOverNanAndCountsInfinity) {
  std::vector<float> l(9, 0.25f), r(9, -0.5f);
  l[2] = NAN;
  r[8] = NAN;
  EXPECT_EQ(mix::peakAbs(l.data(), r.data(), 9), 0.5f);
  r[4] = -INFINITY;
  EXPECT_EQ(mix::peakAbs(l.data(), r.data(), 9), INFINITY);
}

}  // namespace
}  // namespace sorvane
