#pragma once
// The slow safety gain of the mixer: while the previous block peaked at or
// above 0.95 it falls by 0.0001 per frame (not below 0.1); otherwise it climbs
// back by 0.0001 per frame up to 0.99 (never to 1.0). Audio thread only.

namespace sorvane {

class GainFollower {
 public:
  // One frame's step given the peak of the previous block.  [audio]
  float step(float previousPeak) noexcept {
    if (previousPeak >= 0.95f && value_ > 0.1f) {
      value_ -= 0.0001f;
    } else if (value_ < 0.99f) {
      value_ += 0.0001f;
    }
    return value_;
  }
  // The gains of the next n frames, step() for each, times `scale`: what the
  // mixer runs while the value moves, with the value kept in a register.  [audio]
  void fill(float previousPeak, float scale, float* gains, int n) noexcept {
    const bool loud = previousPeak >= 0.95f;
    float v = value_;
    for (int i = 0; i < n; ++i) {
      if (loud && v > 0.1f) {
        v -= 0.0001f;
      } else if (v < 0.99f) {
        v += 0.0001f;
      }
      gains[i] = v * scale;
    }
    value_ = v;
  }
  // True when step() would leave the value as it is for the whole block.  [audio]
  bool steady(float previousPeak) const noexcept {
    return !(previousPeak >= 0.95f && value_ > 0.1f) && !(value_ < 0.99f);
  }
  float value() const noexcept { return value_; }

 private:
  float value_ = 1.0f;
};

}  // namespace sorvane
