/*
 * A feedback multi-tap echo: seven delayed reads of the stereo rings are added to each frame, and
 * the result is written back into the rings, so echoes are echoed again.
 */
#include "sound/reverb.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {
constexpr double kTapSeconds[Reverb::kTaps] = {0.079, 0.13, 0.2307, 0.34, 0.47, 0.532, 0.662};
constexpr float kTapGains[Reverb::kTaps] = {0.0562f, 0.0707f, 0.1778f, 0.0707f,
                                            0.1412f, 0.0891f, 0.2238f};
}  // namespace

Reverb::Reverb(double sampleRate)
    : ringLeft_(new float[kRingFrames]()), ringRight_(new float[kRingFrames]()) {
  for (int t = 0; t < kTaps; ++t) {
    // Delays longer than the ring would wrap onto recent frames; keep them inside.
    int delay = static_cast<int>(sampleRate * kTapSeconds[t]);
    taps_[t] = {std::min(delay, kRingFrames - 1), kTapGains[t]};
  }
}

void Reverb::process(float* left, float* right, int n) noexcept {
  constexpr int kMask = kRingFrames - 1;
  float* ringL = ringLeft_.get();
  float* ringR = ringRight_.get();
  for (int i = 0; i < n; ++i) {
    float l = left[i];
    float r = right[i];
    for (const Tap& tap : taps_) {
      // tapScale_ scales each delay at read time, and the mask wraps a position before the ring's
      // start around to its end.
      int j = (writeIndex_ - static_cast<int>(static_cast<float>(tap.delay) * tapScale_)) & kMask;
      float g = tap.gain * wetGain_;
      l += ringL[j] * g;
      r += ringR[j] * g;
    }
    // An Inf or NaN would circle in the rings for ever: it leaves as silence.
    if (!std::isfinite(l)) l = 0.0f;
    if (!std::isfinite(r)) r = 0.0f;
    left[i] = l;
    right[i] = r;
    ringL[writeIndex_] = l;
    ringR[writeIndex_] = r;
    writeIndex_ = (writeIndex_ + 1) & kMask;
  }
  // Any processed frame marks the rings dirty, so clearIfNeeded() zeroes them only once after
  // audio has passed.
  if (n > 0) cleared_ = false;
}

void Reverb::clearIfNeeded() noexcept {
  if (cleared_) return;
  std::fill(ringLeft_.get(), ringLeft_.get() + kRingFrames, 0.0f);
  std::fill(ringRight_.get(), ringRight_.get() + kRingFrames, 0.0f);
  cleared_ = true;
}

}  // namespace sorvane
