#pragma once
// SafetyLimiter: the last stage of the mix, so that no chord, however loud,
// reaches the device clipped. Transparent below -3 dBFS: while no frame
// reaches the threshold the gain is exactly 1. A frame above it pulls a
// stereo-linked gain down at once (no frame passes unlimited), following a
// soft knee from the threshold towards the ceiling, and the gain recovers
// over about 100 ms. A non-finite sample becomes silence here, whatever
// stage produced it. Owned by the AudioEngine; audio thread only.
//
// The gain's distance below 1 is carried in double: a float gain that adds
// (1 - gain) x release frame by frame stops moving about 1.4e-4 short of 1,
// where the step falls below half the float spacing, and the limiter would
// then never be transparent again.
//
// process() is the frame-by-frame definition. processBlock() is what the
// mixer runs: the same attack, frame for frame; the recovery over frames
// below the threshold formed in closed form, distance x (1 - release)^k,
// so those frames need no sum carried from one to the next. The two agree
// within a unit of the float gain's last place.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "sound/mix_kernels.h"

namespace sorvane {

class SafetyLimiter {
 public:
  static constexpr float kThreshold = 0.70794578f;  // -3 dBFS
  static constexpr float kCeiling = 0.98f;

  explicit SafetyLimiter(double sampleRate = 48000.0)
      : release_(1.0 - std::exp(-1.0 / (0.1 * sampleRate))), keep_(1.0 - release_) {
    double p = 1.0;
    for (double& k : keepPowers_) k = p *= keep_;
  }

  // Limits one stereo frame in place.  [audio]
  void process(float& left, float& right) noexcept {
    if (!std::isfinite(left)) left = 0.0f;
    if (!std::isfinite(right)) right = 0.0f;
    const float level = std::max(std::fabs(left), std::fabs(right));
    step(level > kThreshold ? kneeLevel(level) / level : 1.0f);
    left *= gain_;
    right *= gain_;
  }

  // Limits n stereo frames in place; a stretch in which the gain is 1 and
  // no frame reaches the threshold costs one pass over it.  [audio]
  void processBlock(float* left, float* right, int n) noexcept {
    for (int at = 0; at < n; at += kChunk) processChunk(left + at, right + at, std::min(kChunk, n - at));
  }

  float gain() const noexcept { return gain_; }

  // The output level of an input level above the threshold: slope 1 at the
  // threshold, approaching the ceiling without reaching it.
  static float kneeLevel(float level) noexcept {
    constexpr float room = kCeiling - kThreshold;
    return kThreshold + room * std::tanh((level - kThreshold) / room);
  }

 private:
  static constexpr int kChunk = 64;

  // One frame's move of the gain towards `wanted`: at once when lower,
  // else by `release_` of the way.
  void step(float wanted) noexcept {
    if (wanted < gain_) {
      gain_ = wanted;
      distance_ = 1.0 - static_cast<double>(wanted);
    } else if (gain_ < 1.0f) {
      distance_ = distance_ * keep_ + (1.0 - static_cast<double>(wanted)) * release_;
      gain_ = static_cast<float>(1.0 - distance_);
      if (wanted == 1.0f && gain_ > 0.99999f) settle();
    }
  }
  void settle() noexcept {
    gain_ = 1.0f;
    distance_ = 0.0;
  }

  void processChunk(float* left, float* right, int n) noexcept {
    float level[kChunk];
    const bool loud = sanitize(left, right, n, level);
    if (gain_ == 1.0f && !loud) return;
    float gains[kChunk];
    for (int i = 0; i < n;) {
      if (level[i] > kThreshold) {
        step(kneeLevel(level[i]) / level[i]);
        gains[i++] = gain_;
        continue;
      }
      int end = i + 1;
      while (end < n && !(level[end] > kThreshold)) ++end;
      recover(gains + i, end - i);
      i = end;
    }
    mix::scaleBy(left, gains, n);
    mix::scaleBy(right, gains, n);
  }

  // The gains of `n` frames below the threshold, step(1) for each.
  void recover(float* gains, int n) noexcept {
    if (gain_ == 1.0f) {
      std::fill(gains, gains + n, 1.0f);
      return;
    }
    for (int k = 0; k < n; ++k) {
      const auto g = static_cast<float>(1.0 - distance_ * keepPowers_[k]);
      gains[k] = g > 0.99999f ? 1.0f : g;
    }
    if (gains[n - 1] == 1.0f) {
      settle();
    } else {
      distance_ *= keepPowers_[n - 1];
      gain_ = gains[n - 1];
    }
  }

  // Non-finite samples to 0 and level[i] = max(|left|, |right|); true when
  // a level is above the threshold.
  static bool sanitize(float* left, float* right, int n, float* level) noexcept {
    int i = 0;
    bool loud = false;
#ifdef SORVANE_MIX_SSE2
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 largest = _mm_set1_ps(FLT_MAX), threshold = _mm_set1_ps(kThreshold);
    __m128 above = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
      __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
      __m128 al = _mm_and_ps(l, absMask), ar = _mm_and_ps(r, absMask);
      const __m128 finiteL = _mm_cmple_ps(al, largest), finiteR = _mm_cmple_ps(ar, largest);
      _mm_storeu_ps(left + i, _mm_and_ps(l, finiteL));
      _mm_storeu_ps(right + i, _mm_and_ps(r, finiteR));
      const __m128 lv = _mm_max_ps(_mm_and_ps(al, finiteL), _mm_and_ps(ar, finiteR));
      _mm_storeu_ps(level + i, lv);
      above = _mm_or_ps(above, _mm_cmpgt_ps(lv, threshold));
    }
    loud = _mm_movemask_ps(above) != 0;
#endif
    for (; i < n; ++i) {
      if (!std::isfinite(left[i])) left[i] = 0.0f;
      if (!std::isfinite(right[i])) right[i] = 0.0f;
      level[i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
      loud |= level[i] > kThreshold;
    }
    return loud;
  }

  float gain_ = 1.0f;
  double distance_ = 0.0;  // 1 - gain, unrounded
  double release_;
  double keep_;                   // 1 - release
  double keepPowers_[kChunk];  // keep^(k + 1)
};

}  // namespace sorvane
