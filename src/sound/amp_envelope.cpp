/*
 * Steps one voice's amplitude through delay, attack, hold, decay, sustain and release. Each
 * segment is a level, a per-sample slope (added, or multiplied when exponential is set) and a
 * sample count. A start function whose time is zero falls through to the next one. advance() calls
 * nextSegment once samplesLeft drops below zero.
 */
#include "sound/amp_envelope.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {
constexpr int32_t kForever = 2147483647;

// Truncates a sample count, kept within the 32-bit range so that absurd
// velocity-tracking times from an instrument file cannot overflow.
int32_t samples(double n) {
  // NaN and negative times give 0 samples. A time of three days at 48000 Hz (over 12 billion
  // samples) is pinned to kForever.
  if (!(n > 0.0)) return 0;
  return n >= kForever ? kForever : static_cast<int32_t>(n);
}
}

void AmpEnvelope::startNote(float v, float sampleRate, const EnvelopeTimes* tracking) {
  // The fixed shape of every note; the region's own ampeg times are not used.
  times = EnvelopeTimes{0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f};
  if (tracking) {
    times.delay += v * tracking->delay;
    times.attack += v * tracking->attack;
    times.hold += v * tracking->hold;
    times.decay += v * tracking->decay;
    // Sustain is a percentage, so tracking cannot push it outside 0..100.
    times.sustain = std::clamp(times.sustain + v * tracking->sustain, 0.0f, 100.0f);
    times.release += v * tracking->release;
  }
  sampleRate_ = sampleRate;
  startDelay();
}

void AmpEnvelope::startDelay() {
  if (times.delay <= 0) {
    startAttack();
    return;
  }
  segment = Segment::delay;
  level = 0.0f;
  slope = 0.0f;
  exponential = false;
  samplesLeft = samples(times.delay * sampleRate_);
}

void AmpEnvelope::startAttack() {
  if (times.attack <= 0) {
    startHold();
    return;
  }
  segment = Segment::attack;
  exponential = false;
  samplesLeft = samples(static_cast<float>(times.attack * sampleRate_));
  level = times.start / 100.0f;
  // A time that truncates to 0 samples still lasts one sample.
  slope = 1.0f / static_cast<float>(std::max<int32_t>(samplesLeft, 1));
}

void AmpEnvelope::startHold() {
  // Full level is set before the hold check. A skipped hold therefore still starts decay from 1.0,
  // and so does a release that follows when there is neither decay nor sustain.
  level = 1.0f;
  if (times.hold <= 0) {
    startDecay();
    return;
  }
  segment = Segment::hold;
  slope = 0.0f;
  exponential = false;
  samplesLeft = samples(times.hold * sampleRate_);
}

void AmpEnvelope::startDecay() {
  if (times.decay <= 0) {
    if (times.sustain <= 0) {
      startRelease();
    } else {
      segment = Segment::sustain;
      slope = 0.0f;
      samplesLeft = kForever;
      exponential = false;
      level = times.sustain / 100.0f;
    }
    return;
  }
  segment = Segment::decay;
  level = 1.0f;
  int32_t n = std::max<int32_t>(samples(times.decay * sampleRate_), 1);
  samplesLeft = n;
  if (exponentialDecay_) {
    // For a 1 s decay at 48000 Hz, n = 48000 and x ≈ -0.000192. A 50 % sustain is reached after
    // log(0.5)/x ≈ 3606 samples. A 100 % sustain gives 0 samples and goes straight to sustain.
    float x = static_cast<float>(kExpFactor / n);
    slope = static_cast<float>(std::exp(static_cast<double>(x)));
    exponential = true;
    if (times.sustain > 0) {
      samplesLeft = samples(std::log(times.sustain / 100.0f) / x);
      if (samplesLeft <= 0) startSustain();
    }
  } else {
    exponential = false;
    slope = (times.sustain / 100.0f - 1.0f) / static_cast<float>(n);
  }
}

void AmpEnvelope::startSustain() {
  if (times.sustain <= 0) {
    startRelease();
    return;
  }
  segment = Segment::sustain;
  slope = 0.0f;
  samplesLeft = kForever;
  exponential = false;
  level = times.sustain / 100.0f;
}

void AmpEnvelope::startRelease() {
  // Every release lasts one second from the level reached.
  times.release = 1.0f;
  segment = Segment::release;
  int32_t n = std::max<int32_t>(samples(times.release * sampleRate_), 1);
  samplesLeft = n;
  if (exponentialDecay_) {
    // Each sample multiplies the level by e^(kExpFactor/n), so the second-long release scales
    // whatever level it starts from by e^kExpFactor.
    slope = static_cast<float>(std::exp(kExpFactor / n));
    exponential = true;
  } else {
    slope = -level / static_cast<float>(n);
    exponential = false;
  }
}

void AmpEnvelope::fastRelease() {
  segment = Segment::release;
  // A 10 ms linear fade from the current level: 480 samples at 48000 Hz.
  samplesLeft = std::max<int32_t>(samples(sampleRate_ * 0.01f), 1);
  exponential = false;
  slope = -level / static_cast<float>(samplesLeft);
}

void AmpEnvelope::nextSegment() {
  switch (segment) {
    case Segment::delay: startAttack(); break;
    case Segment::attack: startHold(); break;
    case Segment::hold: startDecay(); break;
    case Segment::decay: startSustain(); break;
    // Sustain lasts until a release is started; release and done both end in done.
    case Segment::sustain: break;
    default: segment = Segment::done; break;
  }
}

}  // namespace sorvane
