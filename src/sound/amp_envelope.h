#pragma once
// AmpEnvelope: the amplitude envelope of one voice. Every note starts from
// one fixed shape (a 100-second exponential decay falling about 80 dB and a
// one-second release); only the region's velocity-tracking values modify it.
// Owned by its voice; used on the audio thread only (start and stop happen
// while note events are applied at the top of a render block).

#include <cstdint>

#include "sound/sfz_region.h"

namespace sorvane {

class AmpEnvelope {
 public:
  enum class Segment : int32_t { delay = 0, attack, hold, decay, sustain, release, done };
  // A segment of n samples multiplies the level by e^kExpFactor in total.
  static constexpr double kExpFactor = -9.226;

  void setExponentialDecay(bool on) { exponentialDecay_ = on; }
  // `velocityTracking` may be null.
  void startNote(float velocity, float sampleRate, const EnvelopeTimes* velocityTracking);
  void noteOff() { startRelease(); }
  void fastRelease();
  void nextSegment();

  // Advances one sample, after the level was used for the current one.
  void advance() noexcept {
    level = exponential ? level * slope : level + slope;
    if (--samplesLeft < 0) nextSegment();
  }
  bool done() const { return segment == Segment::done; }

  // Read and advanced by the voice while rendering.
  float level = 0.0f;
  float slope = 0.0f;
  int32_t samplesLeft = 0;
  bool exponential = false;
  Segment segment = Segment::done;
  EnvelopeTimes times{};

 private:
  void startDelay();
  void startAttack();
  void startHold();
  void startDecay();
  void startSustain();
  void startRelease();

  float sampleRate_ = 48000.0f;
  bool exponentialDecay_ = false;
};

}  // namespace sorvane
