#pragma once
// The default gaze filter: a fixation filter that measures the tracker and
// the player as it runs and sets its thresholds from what it measured, in
// milliseconds and pixels, so that a 30 Hz and a 120 Hz tracker, a precise
// and a noisy one, behave alike.
//
// What it measures (over about the last 64 samples, with medians, so
// saccades, blinks and single wild samples do not count):
//   rate        the sample interval
//   noise       the sample-to-sample scatter (precision), per axis, from
//               second differences
//   oscillation a slow swing of the eyes (nystagmus): how far the mean of
//               the last 40 ms of a fixation strays beyond what the noise
//               explains, as an amplitude
//   spread      the scatter around the fixation, noise and oscillation
//   wild share  how often a single sample lies far out (heavy-tailed noise)
//
// How it filters:
//   - The output is the mean of the current fixation's samples (a running
//     mean, then a moving average over `kAverageMs`): an oscillation is
//     averaged, not followed to its ends.
//   - A new fixation is confirmed when the last samples covering the
//     confirmation time (20 ms per "fixation sample" of the responsiveness
//     setting, 90 ms at least when the eyes swing; at least three
//     samples above 40 Hz) agree with each other and their mean lies clearly
//     away from the current fixation; the output then jumps there. At 30 Hz
//     with heavy-tailed noise two samples must agree closely, or three.
//   - The hold past a sounding key's edge follows the noise the point keeps.
//   - A sample back after a blink or a gap is judged against the fixation
//     before it: near it, it simply continues that fixation.
//   - Samples at exactly (0, 0) or not a number are lost samples (the
//     trackers' way of saying the eyes are closed).
//
// It starts from typical figures, or from a gaze check's (seed()), and
// measures the rate again after a pause. Allocates nothing.
//
// Threads: filter() and reset() [MyThread]; seed() [main] (applied at the
// next sample); measured() and holdPx() [any].

#include <array>
#include <atomic>
#include <cstdint>

#include "gaze/gaze_point.h"

namespace sorvane {

// Figures of a tracker and a player, in screen pixels.
struct GazePrecision {
  float rateHz = 0.0f;         // samples per second; 0: unknown
  float noisePx = 0.0f;        // sample-to-sample scatter (standard deviation per axis)
  float spreadPx = 0.0f;       // scatter around the fixation (per axis)
  float oscillationPx = 0.0f;  // amplitude of a slow oscillation beyond the noise; 0: none
};

class AdaptiveGazeFilter {
 public:
  static constexpr int kStatSamples = 64;
  static constexpr int kNoiseValues = 128;  // second differences: 64 samples' x and y
  static constexpr float kAverageMs = 400.0f;  // the fixation mean's memory
  static constexpr float kConfirmMsPerSample = 20.0f;
  static constexpr float kThreeSamplesBelowMs = 25.0f;  // sample interval (above 40 Hz)
  static constexpr float kOscillationConfirmMs = 90.0f;  // most of half a 4 Hz swing
  static constexpr float kShortWindowMs = 40.0f;  // for telling slow swings from noise
  static constexpr uint32_t kPauseMs = 3000;  // then the rate is measured anew

  AdaptiveGazeFilter() { reset(); }

  // Filters one sample (screen pixels, its time in ms) and returns the
  // point. `fixationSamples` is the responsiveness setting (2 by default).
  GazePoint filter(GazePoint raw, float screenHeight, uint32_t timeMs, int fixationSamples = 2);

  // Forgets the fixation and the measurements; starts from the seed.  [MyThread]
  void reset();
  // Figures to start from (a gaze check's); taken at the next sample.  [main]
  void seed(const GazePrecision& p);
  // What the filter measures now.  [any]
  GazePrecision measured() const;
  // How far past a sounding key's edge the point may stray and still hold
  // the key, screen pixels; 0 before the first sample.  [any]
  float holdPx() const { return holdPx_.load(std::memory_order_relaxed); }

  bool inFixation() const { return haveFixation_; }  // [MyThread]
  GazePoint point() const { return point_; }         // [MyThread]

 private:
  struct Sample {
    uint32_t t = 0;
    float x = 0.0f, y = 0.0f;
  };
  void applySeed(float screenHeight);
  void measureNoise(const Sample& s, bool afterGap);
  void measureSlow();
  int shortWindow() const;
  void updateThresholds(float screenHeight, int fixationSamples);
  bool confirmNewFixation(int m, float agree, GazePoint* mean) const;
  bool confirm(int m, GazePoint* mean, int* used) const;
  float agreeRadius(int m) const;
  float jumpRadius(int m) const;
  int windowSamples() const;

  // Seed handed over from main.
  std::atomic<bool> seedPending_{false};
  std::atomic<float> seedRate_{0.0f}, seedNoise_{0.0f}, seedSpread_{0.0f}, seedOscillation_{0.0f};
  bool seeded_ = false;  // the first sample has applied the defaults or the seed

  // Published figures.
  std::atomic<float> rateHz_{0.0f}, noisePx_{0.0f}, spreadPx_{0.0f}, oscillationPx_{0.0f};
  std::atomic<float> holdPx_{0.0f};

  // MyThread only.
  std::array<float, kNoiseValues> diffs_{};  // second differences of x and y, alternating
  int runLength_ = 0;                         // samples since the last gap
  Sample beforeLast_;
  bool oscillating_ = false;
  int diffNext_ = 0, diffCount_ = 0;
  std::array<float, kStatSamples> devs_{};  // distance of a short mean from the fixation mean
  int devNext_ = 0, devCount_ = 0;
  std::array<Sample, kStatSamples> recent_{};  // the last samples, for confirming a new fixation
  int recentNext_ = 0;
  int recentCount_ = 0;  // up to kStatSamples
  float intervalMs_ = 1000.0f / 60.0f;
  int intervalCount_ = 0;  // intervals measured since the start or a pause
  bool haveLast_ = false;
  Sample last_;
  bool haveFixation_ = false;
  GazePoint point_;
  int fixationCount_ = 0;
  int sinceJump_ = 0;  // samples since the fixation began
  float wildShare_ = 0.0f;  // of settled fixation samples beyond 3 x the noise
  bool lastFar_ = false;
  bool nearlyNoiseless_ = false;
  // Thresholds, pixels.
  float noise_ = 0.0f, spread_ = 0.0f, oscillation_ = 0.0f;
  float stayRadius_ = 0.0f, floor_ = 0.0f;
  float confirmMs_ = 30.0f;
};

}  // namespace sorvane
