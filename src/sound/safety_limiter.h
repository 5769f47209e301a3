#pragma once
// SafetyLimiter: the last stage of the mix, so that no chord, however loud,
// reaches the device clipped. Transparent below -3 dBFS: while no frame
// reaches the threshold the gain is exactly 1. A frame above it pulls a
// stereo-linked gain down at once (no frame passes unlimited), following a
// soft knee from the threshold towards the ceiling, and the gain recovers
// over about 100 ms. A non-finite sample becomes silence here, whatever
// stage produced it. Owned by the AudioEngine; audio thread only.

#include <algorithm>
#include <cmath>

namespace sorvane {

class SafetyLimiter {
 public:
  static constexpr float kThreshold = 0.70794578f;  // -3 dBFS
  static constexpr float kCeiling = 0.98f;

  explicit SafetyLimiter(double sampleRate = 48000.0)
      : release_(static_cast<float>(1.0 - std::exp(-1.0 / (0.1 * sampleRate)))) {}

  // Limits one stereo frame in place.  [audio]
  void process(float& left, float& right) noexcept {
    if (!std::isfinite(left)) left = 0.0f;
    if (!std::isfinite(right)) right = 0.0f;
    const float level = std::max(std::fabs(left), std::fabs(right));
    const float wanted = level > kThreshold ? kneeLevel(level) / level : 1.0f;
    if (wanted < gain_) {
      gain_ = wanted;
    } else if (gain_ < 1.0f) {
      gain_ += (wanted - gain_) * release_;
      if (wanted == 1.0f && gain_ > 0.99999f) gain_ = 1.0f;
    }
    left *= gain_;
    right *= gain_;
  }
  // True when process() would change none of these frames: the gain is 1
  // and every sample is finite and below the threshold.  [audio]
  bool transparentFor(const float* left, const float* right, int n) const noexcept {
    if (gain_ != 1.0f) return false;
    bool quiet = true;
    for (int i = 0; i < n; ++i) quiet &= std::fabs(left[i]) <= kThreshold && std::fabs(right[i]) <= kThreshold;
    return quiet;
  }
  float gain() const noexcept { return gain_; }

  // The output level of an input level above the threshold: slope 1 at the
  // threshold, approaching the ceiling without reaching it.
  static float kneeLevel(float level) noexcept {
    constexpr float room = kCeiling - kThreshold;
    return kThreshold + room * std::tanh((level - kThreshold) / room);
  }

 private:
  float gain_ = 1.0f;
  float release_;
};

}  // namespace sorvane
