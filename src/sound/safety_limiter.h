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
// so those frames need no sum carried from one to the next, and the knee's
// tanh in vector width (within a few 1e-8 of std::tanh). The two agree
// within 2e-6 of full scale.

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
    State s{gain_, distance_};
    step(s, level > kThreshold ? kneeLevel(level) / level : 1.0f);
    gain_ = s.gain;
    distance_ = s.distance;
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

  // The gain and its distance below 1, as locals while a chunk runs (the
  // gain stores could alias the members).
  struct State {
    float gain;
    double distance;
  };

  // One frame's move of the gain towards `wanted`: at once when lower,
  // else by `release_` of the way.
  void step(State& s, float wanted) const noexcept {
    if (wanted < s.gain) {
      s.gain = wanted;
      s.distance = 1.0 - static_cast<double>(wanted);
    } else if (s.gain < 1.0f) {
      s.distance = s.distance * keep_ + (1.0 - static_cast<double>(wanted)) * release_;
      s.gain = static_cast<float>(1.0 - s.distance);
      if (wanted == 1.0f && s.gain > 0.99999f) s = State{1.0f, 0.0};
    }
  }

  // step(s, wanted) for wanted <= 1 with selects in place of branches:
  // attack and release alternate from frame to frame in a loud passage.
  void loudStep(State& s, float wanted) const noexcept {
    const double toOne = 1.0 - static_cast<double>(wanted);
    const double released = s.distance * keep_ + toOne * release_;
    const bool attack = wanted < s.gain;
    s.distance = attack ? toOne : released;
    s.gain = attack ? wanted : static_cast<float>(1.0 - released);
    if (wanted == 1.0f && s.gain > 0.99999f) s = State{1.0f, 0.0};
  }

  void processChunk(float* left, float* right, int n) noexcept {
    float level[kChunk];
    const bool loud = sanitize(left, right, n, level);
    if (gain_ == 1.0f && !loud) return;
    float gains[kChunk];
    float wanted[kChunk];
    if (loud) wantedFor(level, wanted, n);
    State s{gain_, distance_};
    for (int i = 0; i < n;) {
      if (level[i] > kThreshold) {
        loudStep(s, wanted[i]);
        gains[i++] = s.gain;
        continue;
      }
      int end = i + 1;
      while (end < n && !(level[end] > kThreshold)) ++end;
      recover(s, gains + i, end - i);
      i = end;
    }
    gain_ = s.gain;
    distance_ = s.distance;
    mix::scaleBy(left, gains, n);
    mix::scaleBy(right, gains, n);
  }

  // The gains of `n` frames below the threshold, step(s, 1) for each:
  // 1 - distance x keep^k, settled at 1 above 0.99999.
  void recover(State& s, float* gains, int n) const noexcept {
    if (s.gain == 1.0f) {
      std::fill(gains, gains + n, 1.0f);
      return;
    }
    int k = 0;
#ifdef SORVANE_MIX_SSE2
    const __m128d distance = _mm_set1_pd(s.distance), one = _mm_set1_pd(1.0);
    const __m128 settled = _mm_set1_ps(0.99999f), onef = _mm_set1_ps(1.0f);
    for (; k + 4 <= n; k += 4) {
      const __m128 lo = _mm_cvtpd_ps(_mm_sub_pd(one, _mm_mul_pd(distance, _mm_loadu_pd(keepPowers_ + k))));
      const __m128 hi = _mm_cvtpd_ps(_mm_sub_pd(one, _mm_mul_pd(distance, _mm_loadu_pd(keepPowers_ + k + 2))));
      const __m128 g = _mm_movelh_ps(lo, hi);
      const __m128 up = _mm_cmpgt_ps(g, settled);
      _mm_storeu_ps(gains + k, _mm_or_ps(_mm_and_ps(up, onef), _mm_andnot_ps(up, g)));
    }
#endif
    for (; k < n; ++k) {
      const auto g = static_cast<float>(1.0 - s.distance * keepPowers_[k]);
      gains[k] = g > 0.99999f ? 1.0f : g;
    }
    if (gains[n - 1] == 1.0f) {
      s = State{1.0f, 0.0};
    } else {
      s.distance *= keepPowers_[n - 1];
      s.gain = gains[n - 1];
    }
  }

  // wanted[i] = kneeLevel(level[i]) / level[i] for the levels above the
  // threshold (the others are not read). In vector width the tanh comes
  // from one exp, within a few 1e-8 of std::tanh in the knee's output.
  static void wantedFor(const float* level, float* wanted, int n) noexcept {
    constexpr float room = kCeiling - kThreshold;
    int i = 0;
#ifdef SORVANE_MIX_SSE2
    const __m128 threshold = _mm_set1_ps(kThreshold), roomV = _mm_set1_ps(room), one = _mm_set1_ps(1.0f);
    for (; i + 4 <= n; i += 4) {
      const __m128 lv = _mm_loadu_ps(level + i);
      // tanh(x) = (1 - e^-2x) / (1 + e^-2x) for x >= 0.
      const __m128 x = _mm_max_ps(_mm_mul_ps(_mm_sub_ps(lv, threshold), _mm_set1_ps(1.0f / room)), _mm_setzero_ps());
      const __m128 e = expNegative(_mm_add_ps(x, x));
      const __m128 t = _mm_div_ps(_mm_sub_ps(one, e), _mm_add_ps(one, e));
      // At most 1, as the knee is never above the level.
      _mm_storeu_ps(wanted + i, _mm_min_ps(_mm_div_ps(_mm_add_ps(threshold, _mm_mul_ps(roomV, t)), lv), one));
    }
#endif
    for (; i < n; ++i) wanted[i] = level[i] > kThreshold ? kneeLevel(level[i]) / level[i] : 1.0f;
  }

#ifdef SORVANE_MIX_SSE2
  // e^-y for y >= 0 (0 far out), four lanes: y = n ln 2 + r with |r| <= ln 2 / 2,
  // e^-r by its degree-6 polynomial, 2^-n into the exponent bits.
  static __m128 expNegative(__m128 y) noexcept {
    const __m128 x = _mm_max_ps(_mm_sub_ps(_mm_setzero_ps(), y), _mm_set1_ps(-87.0f));
    const __m128i n = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.44269504f)), _mm_set1_ps(-0.5f)));
    const __m128 nf = _mm_cvtepi32_ps(n);  // x / ln 2 rounded (x <= 0: truncation of x - 0.5)
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(nf, _mm_set1_ps(0.693359375f)));
    r = _mm_sub_ps(r, _mm_mul_ps(nf, _mm_set1_ps(-2.12194440e-4f)));
    __m128 p = _mm_set1_ps(1.9875691500e-4f);
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.3981999507e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(8.3334519073e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(4.1665795894e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.6666665459e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(5.0000001201e-1f));
    p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, r), r), r), _mm_set1_ps(1.0f));
    const __m128i scale = _mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23);
    return _mm_mul_ps(p, _mm_castsi128_ps(scale));
  }
#endif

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
