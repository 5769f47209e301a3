#include "gaze/adaptive_gaze_filter.h"

#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

// The median of |N(0, 6 s^2)| is 1.652 s: second differences
// (x[i] - 2 x[i-1] + x[i-2]) of Gaussian noise with standard deviation s per
// axis. Second differences leave out a slow swing of the eyes, which first
// differences would count as noise.
constexpr float kDiffMedianPerSigma = 1.652f;
// The median distance of 2-D Gaussian samples from their centre is 1.177 s.
constexpr float kRadialMedianPerSigma = 1.177f;
// The figures to start from, as a share of the screen height: a noisy
// tracker's scatter (0.5 degrees is about 1.2 % of a laptop screen's
// height), doubled: until the filter has measured, it had better wait a
// sample too long than follow the noise.
constexpr float kStartNoise = 0.025f;
// Smallest thresholds, as shares of the screen height: below this tracker
// noise is not the limit but the rounding of the coordinates.
constexpr float kMinNoise = 0.002f;
constexpr float kMinRadius = 0.02f;
// A slow component counts as oscillation above this amplitude and above
// kOscillationPerNoise x the noise (a short mean of white noise, measured
// against a median of the noise, can seem to swing by half the noise).
constexpr float kMinOscillation = 0.02f;
constexpr float kOscillationPerNoise = 1.2f;
constexpr int kMaxWindow = AdaptiveGazeFilter::kStatSamples / 2;
// Two samples make a fixation only when each lies this close (x the noise)
// to their mean: a pair of Gaussian samples does three times in four.
constexpr float kTightAgree = 1.2f;
// How many samples' worth of the figures to start from the rings hold at
// first: typical figures, or a gaze check's.
constexpr int kStartValues = 8;
constexpr int kCheckValues = 24;
// Above this share of wild samples the noise counts as heavy-tailed; the
// share is measured over about 64 samples, from settled fixations only.
constexpr float kWildShareLimit = 0.03f;
constexpr float kWildShareWeight = 1.0f / 64.0f;
constexpr int kSettledSamples = 4;
// Noise below this share of the screen height (4 px on a laptop) is next to none.
constexpr float kNearlyNoiseless = 0.005f;

// The median of the first `count` values (all of them once the ring is full).
template <size_t N>
float median(std::array<float, N> v, int count) {
  const auto end = v.begin() + std::clamp(count, 1, static_cast<int>(N));
  auto mid = v.begin() + (end - v.begin()) / 2;
  std::nth_element(v.begin(), mid, end);
  return *mid;
}

bool lostSample(GazePoint p) {
  return !std::isfinite(p.x) || !std::isfinite(p.y) || (p.x == 0.0f && p.y == 0.0f);
}

}  // namespace

void AdaptiveGazeFilter::reset() {
  seeded_ = false;
  haveLast_ = false;
  haveFixation_ = false;
  point_ = GazePoint{};
  fixationCount_ = 0;
  recentNext_ = recentCount_ = 0;
  runLength_ = 0;
  sinceJump_ = 0;
  wildShare_ = kWildShareLimit;  // cautious until measured
  lastFar_ = false;
  nearlyNoiseless_ = false;
  oscillating_ = false;
  intervalCount_ = 0;
  intervalMs_ = 1000.0f / 60.0f;
}

void AdaptiveGazeFilter::seed(const GazePrecision& p) {
  seedRate_.store(p.rateHz, std::memory_order_relaxed);
  seedNoise_.store(p.noisePx, std::memory_order_relaxed);
  seedSpread_.store(p.spreadPx, std::memory_order_relaxed);
  seedOscillation_.store(p.oscillationPx, std::memory_order_relaxed);
  seedPending_.store(true, std::memory_order_release);
}

GazePrecision AdaptiveGazeFilter::measured() const {
  GazePrecision p;
  p.rateHz = rateHz_.load(std::memory_order_relaxed);
  p.noisePx = noisePx_.load(std::memory_order_relaxed);
  p.spreadPx = spreadPx_.load(std::memory_order_relaxed);
  p.oscillationPx = oscillationPx_.load(std::memory_order_relaxed);
  return p;
}

void AdaptiveGazeFilter::applySeed(float screenHeight) {
  float noise = kStartNoise * screenHeight, oscillation = 0.0f;
  bool seededFromCheck = false;
  if (seedPending_.exchange(false, std::memory_order_acquire)) {
    seededFromCheck = true;
    const float rate = seedRate_.load(std::memory_order_relaxed);
    if (rate >= 1.0f && rate <= 2000.0f) {
      intervalMs_ = 1000.0f / rate;
      intervalCount_ = 8;  // trusted until a pause
    }
    const float n = seedNoise_.load(std::memory_order_relaxed);
    const float a = seedOscillation_.load(std::memory_order_relaxed);
    if (n > 0.0f && std::isfinite(n)) noise = n;
    if (a > 0.0f && std::isfinite(a)) oscillation = a;
    oscillating_ = oscillation > 0.0f;
  }
  // The rings start full of the figures to start from; measured samples
  // replace them one by one.
  const float k = static_cast<float>(shortWindow());
  // The rings start with a few values of the figures to start from (a
  // gaze check's count for more); measured ones soon outnumber them.
  const int prior = seededFromCheck ? kCheckValues : kStartValues;
  diffs_.fill(kDiffMedianPerSigma * noise);
  devs_.fill(kRadialMedianPerSigma * std::sqrt(noise * noise / k + oscillation * oscillation / 4.0f));
  diffNext_ = diffCount_ = 2 * prior;
  devNext_ = devCount_ = prior;
  seeded_ = true;
}

void AdaptiveGazeFilter::measureNoise(const Sample& s, bool afterGap) {
  if (!haveLast_ || afterGap) {
    runLength_ = 1;
    return;
  }
  if (++runLength_ >= 3) {
    diffs_[static_cast<size_t>(diffNext_)] = std::fabs(s.x - 2.0f * last_.x + beforeLast_.x);
    diffs_[static_cast<size_t>(diffNext_ + 1)] = std::fabs(s.y - 2.0f * last_.y + beforeLast_.y);
    diffNext_ = (diffNext_ + 2) % kNoiseValues;
    diffCount_ = std::min(diffCount_ + 2, kNoiseValues);
  }
}

int AdaptiveGazeFilter::shortWindow() const {
  return std::max(2, static_cast<int>(std::lround(kShortWindowMs / intervalMs_)));
}

// The mean of a few samples (about 40 ms) scatters around the fixation by
// noise / sqrt(k) when the noise is white, and by most of an oscillation's
// amplitude when the eyes swing slowly: how far it lies is the measure of
// the slow part. Samples up to twice the stay radius away count, so a swing
// the thresholds do not cover yet is measured in full; not across a jump.
void AdaptiveGazeFilter::measureSlow() {
  const int k = shortWindow();
  if (sinceJump_ < k || k > recentCount_) return;
  float sx = 0.0f, sy = 0.0f;
  for (int i = 1; i <= k; ++i) {
    const Sample& r = recent_[static_cast<size_t>((recentNext_ - i + kStatSamples) % kStatSamples)];
    if (std::hypot(r.x - point_.x, r.y - point_.y) > 2.0f * stayRadius_) return;
    sx += r.x;
    sy += r.y;
  }
  devs_[static_cast<size_t>(devNext_)] =
      std::hypot(sx / static_cast<float>(k) - point_.x, sy / static_cast<float>(k) - point_.y);
  devNext_ = (devNext_ + 1) % kStatSamples;
  devCount_ = std::min(devCount_ + 1, kStatSamples);
}

int AdaptiveGazeFilter::windowSamples() const {
  const int m = static_cast<int>(std::ceil(confirmMs_ / intervalMs_ - 0.3f));
  // Never fewer than three samples where they come fast enough: two wild
  // samples in a row must not make a fixation.
  // (A tracker with next to no noise has no wild samples to fear.)
  return std::clamp(m, intervalMs_ < kThreeSamplesBelowMs && !nearlyNoiseless_ ? 3 : 2, kMaxWindow);
}

void AdaptiveGazeFilter::updateThresholds(float screenHeight, int fixationSamples) {
  noise_ = std::max(median(diffs_, diffCount_) / kDiffMedianPerSigma, kMinNoise * screenHeight);
  // The slow part per axis, beyond what white noise leaves in a short mean;
  // an oscillation along one axis with amplitude A gives about A / 2.
  const float slow = median(devs_, devCount_) / kRadialMedianPerSigma;
  const float slowVar = slow * slow - noise_ * noise_ / static_cast<float>(shortWindow());
  const float amplitude = slowVar > 0.0f ? 2.0f * std::sqrt(slowVar) : 0.0f;
  // With some hysteresis, so the thresholds do not flip with the estimate.
  const float onAt = std::max(kOscillationPerNoise * noise_, kMinOscillation * screenHeight);
  oscillating_ = amplitude > (oscillating_ ? 0.75f * onAt : onAt);
  oscillation_ = oscillating_ ? amplitude : 0.0f;
  spread_ = std::sqrt(noise_ * noise_ + oscillation_ * oscillation_ / 4.0f);

  // Next to no noise (a still head on a precise tracker, or a recording
  // made without noise): half the confirmation time tells it from a saccade.
  nearlyNoiseless_ = noise_ < kNearlyNoiseless * screenHeight && wildShare_ < kWildShareLimit;
  const float confirm = kConfirmMsPerSample * static_cast<float>(std::max(fixationSamples, 1)) *
                        (nearlyNoiseless_ ? 0.5f : 1.0f);
  confirmMs_ = oscillation_ > 0.0f ? std::max(confirm, kOscillationConfirmMs) : confirm;
  const int m = windowSamples();
  const float mf = static_cast<float>(m);
  const float floor = kMinRadius * screenHeight;
  // A sample farther than this from the fixation mean is not part of it
  // (about 1 % of Gaussian samples lie beyond 3 standard deviations).
  stayRadius_ = std::max(3.0f * noise_ + oscillation_, floor);
  floor_ = floor;

  rateHz_.store(1000.0f / intervalMs_, std::memory_order_relaxed);
  noisePx_.store(noise_, std::memory_order_relaxed);
  spreadPx_.store(spread_, std::memory_order_relaxed);
  oscillationPx_.store(oscillation_, std::memory_order_relaxed);
  // The point is a mean: it wanders by about noise / sqrt(m) after a jump
  // and by a little of an oscillation.
  holdPx_.store(std::max(floor, 2.0f * noise_ / std::sqrt(mf) + 0.25f * oscillation_), std::memory_order_relaxed);
}

// The last m samples make a new fixation when they lie within `agree` of
// their mean and that mean lies clearly away from the current fixation.
bool AdaptiveGazeFilter::confirmNewFixation(int m, float agree, GazePoint* mean) const {
  if (recentCount_ < m) return false;
  float sx = 0.0f, sy = 0.0f;
  for (int i = 1; i <= m; ++i) {
    const Sample& s = recent_[static_cast<size_t>((recentNext_ - i + kStatSamples) % kStatSamples)];
    sx += s.x;
    sy += s.y;
  }
  const float mx = sx / static_cast<float>(m), my = sy / static_cast<float>(m);
  for (int i = 1; i <= m; ++i) {
    const Sample& s = recent_[static_cast<size_t>((recentNext_ - i + kStatSamples) % kStatSamples)];
    if (std::hypot(s.x - mx, s.y - my) > agree) return false;
  }
  if (haveFixation_ && std::hypot(mx - point_.x, my - point_.y) <= jumpRadius(m)) return false;
  *mean = GazePoint{mx, my, 0.0f};
  return true;
}

float AdaptiveGazeFilter::agreeRadius(int m) const {
  // m samples of noise scatter around their own mean by noise x sqrt(1 - 1/m).
  return std::max(3.03f * noise_ * std::sqrt(1.0f - 1.0f / static_cast<float>(m)) + oscillation_, floor_);
}

float AdaptiveGazeFilter::jumpRadius(int m) const {
  // A mean of m noisy samples scatters by noise / sqrt(m), a mean over half
  // an oscillation by most of its amplitude.
  return std::max(3.8f * noise_ * std::sqrt(2.0f / static_cast<float>(m)), floor_) + 0.8f * oscillation_;
}

// Slow trackers (two samples a window) with heavy-tailed noise: two samples
// that agree closely, or three that agree as usual. Two wild samples in a row
// seldom agree that closely; a landing mostly does, and otherwise costs one
// sample.
bool AdaptiveGazeFilter::confirm(int m, GazePoint* mean, int* used) const {
  *used = m;
  // Gaussian noise seldom puts two samples in a row far out: two that agree
  // as usual will do.
  if (m > 2 || wildShare_ < kWildShareLimit) return confirmNewFixation(m, agreeRadius(m), mean);
  if (confirmNewFixation(2, std::max(kTightAgree * noise_ + oscillation_, floor_ / 2.0f), mean)) return true;
  *used = 3;
  return confirmNewFixation(3, agreeRadius(3), mean);
}

GazePoint AdaptiveGazeFilter::filter(GazePoint raw, float screenHeight, uint32_t timeMs, int fixationSamples) {
  if (!seeded_ || seedPending_.load(std::memory_order_acquire)) applySeed(screenHeight);
  if (lostSample(raw)) return point_;  // the next sample will come after a gap

  const Sample s{timeMs, raw.x, raw.y};
  bool afterGap = false;
  float dt = 0.0f;
  if (haveLast_) {
    const uint32_t since = timeMs - last_.t;
    if (since > kPauseMs) intervalCount_ = 0;  // perhaps another tracker: measure again
    dt = static_cast<float>(since);
    afterGap = dt > 2.5f * intervalMs_ && intervalCount_ >= 8;
    if (since > 0 && since <= 100 && !afterGap) {
      ++intervalCount_;
      const float w = intervalCount_ < 8 ? 1.0f / static_cast<float>(intervalCount_) : 0.05f;
      intervalMs_ += w * (dt - intervalMs_);
    }
  }
  measureNoise(s, afterGap);
  beforeLast_ = last_;
  last_ = s;
  haveLast_ = true;
  recent_[static_cast<size_t>(recentNext_)] = s;
  recentNext_ = (recentNext_ + 1) % kStatSamples;
  recentCount_ = std::min(recentCount_ + 1, kStatSamples);

  updateThresholds(screenHeight, fixationSamples);
  GazePoint mean;
  ++sinceJump_;
  int used = 0;
  if (confirm(windowSamples(), &mean, &used)) {
    point_ = mean;
    fixationCount_ = used;
    sinceJump_ = 0;
    haveFixation_ = true;
  } else if (haveFixation_ && std::hypot(s.x - point_.x, s.y - point_.y) <= stayRadius_) {
    // Part of the fixation (after a gap too): a running mean that keeps
    // about kAverageMs of samples, longer than an oscillation's period.
    ++fixationCount_;
    const float average = oscillation_ > 0.0f ? 1.5f * kAverageMs : kAverageMs;
    const float w = std::max(1.0f / static_cast<float>(fixationCount_), std::min(intervalMs_, 100.0f) / average);
    point_.x += w * (s.x - point_.x);
    point_.y += w * (s.y - point_.y);
  }
  if (haveFixation_) {
    measureSlow();
    // The share of wild samples in a settled fixation: about 1 % beyond
    // three standard deviations for Gaussian noise, several times that for
    // heavy-tailed noise.
    // A far sample counts as wild only when the next one is back: the
    // samples that leave a fixation for the next key are no noise.
    if (sinceJump_ >= kSettledSamples) {
      const bool far = std::hypot(s.x - point_.x, s.y - point_.y) > 3.0f * noise_ + oscillation_;
      if (!far) wildShare_ += kWildShareWeight * ((lastFar_ ? 1.0f : 0.0f) - wildShare_);
      lastFar_ = far;
    } else {
      lastFar_ = false;
    }
  }
  return point_;
}

}  // namespace sorvane
