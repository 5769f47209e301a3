#pragma once
// Turns raw tracker samples into the point note selection uses. Two filters:
//   adaptive (the default)  AdaptiveGazeFilter: measures the tracker and the
//                           player and sets its thresholds from them
//   classic                 chosen when "settings.txt" sets
//                           "fixationDispersion": the point stays still while
//                           the eyes fixate, follows a fixation slowly (5 % per
//                           sample) and jumps to a new fixation once the last N
//                           samples agree within the dispersion per ms of
//                           sample interval. Samples right after a gap in the
//                           data (a blink) can be ignored.
//
// Also here: MouseFilter, which drops mouse motion that is too fast when the
// mouse stands in for the tracker.
//
// Threads: GazeFilter's filtering runs on MyThread only; its settings are
// written on main and read by MyThread. MouseFilter is main-thread only.
// The filter allocates nothing after construction.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "gaze/adaptive_gaze_filter.h"
#include "gaze/gaze_point.h"
#include "platform/clock.h"

namespace sorvane {

class GazeFilter {
 public:
  static constexpr int kRingSize = 50;
  static constexpr int kMinFixationSamples = 1;
  static constexpr int kMaxFixationSamples = kRingSize;
  static constexpr int kDefaultFixationSamples = 2;
  static constexpr int kDefaultBlinkIgnoreMs = 150;
  // Dispersion limit in 1/10000 screen heights per millisecond of interval.
  // 7 suits a precise tracker; a noisy one (20 px of jitter at 60 Hz) needs
  // about 21, or fixations are found late and flicker.
  static constexpr int kDefaultDispersion = 7;
  // Samples are expected at this rate or faster; a longer interval is a gap.
  static constexpr double kMinSampleRate = 28.0;

  // `clock` must outlive the filter.
  explicit GazeFilter(const Clock& clock);

  // Settings.  [main] write, [any] read
  void setFixationSamples(int n);  // clamped to 1..50; the ring keeps its contents
  int fixationSamples() const { return fixationSamples_.load(std::memory_order_relaxed); }
  void setIgnoreAfterBlink(bool on) { ignoreAfterBlink_.store(on, std::memory_order_relaxed); }
  bool ignoreAfterBlink() const { return ignoreAfterBlink_.load(std::memory_order_relaxed); }
  void setBlinkIgnoreTime(int ms) { blinkIgnoreMs_.store(ms, std::memory_order_relaxed); }
  void setDispersion(int tenThousandths) {  // at least 1
    dispersion_.store(tenThousandths < 1 ? 1 : tenThousandths, std::memory_order_relaxed);
  }
  int dispersion() const { return dispersion_.load(std::memory_order_relaxed); }
  int blinkIgnoreTime() const { return blinkIgnoreMs_.load(std::memory_order_relaxed); }
  // The classic filter instead of the adaptive one.  [main] write, [any] read
  void setClassic(bool on) { classic_.store(on, std::memory_order_relaxed); }
  bool classic() const { return classic_.load(std::memory_order_relaxed); }
  // The adaptive filter: its figures, its seed and the hold past a key's edge.
  AdaptiveGazeFilter& adaptive() { return adaptive_; }
  const AdaptiveGazeFilter& adaptive() const { return adaptive_; }

  // Classic filter: adds the raw sample (screen pixels) to the ring and
  // tells whether the last N samples form a fixation. `screenHeight` scales the thresholds.
  // A zero interval since the previous call is no fixation.  [MyThread]
  bool isFixation(float rawX, float rawY, float screenHeight) { return isFixation(rawX, rawY, screenHeight, nowMs()); }
  // Filters one raw sample and returns the new filtered point.  [MyThread]
  GazePoint filterGaze(GazePoint raw, float screenHeight) { return filterGaze(raw, screenHeight, nowMs()); }
  // The same for a sample that arrived at `timeMs` on the clock (a queued one).
  bool isFixation(float rawX, float rawY, float screenHeight, uint32_t timeMs);
  GazePoint filterGaze(GazePoint raw, float screenHeight, uint32_t timeMs);

  GazePoint filteredGaze() const { return filteredGaze_; }      // [MyThread]
  GazePoint fixationCentre() const { return fixationCentre_; }  // [MyThread]
  bool wasFixation() const { return wasFixation_; }             // [MyThread]

 private:
  struct Sample {
    uint32_t time = 0;  // ms
    float x = 0.0f, y = 0.0f;
  };

  uint32_t nowMs() const { return static_cast<uint32_t>(clock_.millis()); }
  bool inBlinkIgnore(uint32_t now) const;
  void filterFixations(GazePoint raw, float screenHeight, uint32_t now);
  void filterSaccades(GazePoint raw, float screenHeight, uint32_t now);

  const Clock& clock_;
  std::atomic<int> fixationSamples_{kDefaultFixationSamples};
  std::atomic<bool> ignoreAfterBlink_{false};
  std::atomic<int> blinkIgnoreMs_{kDefaultBlinkIgnoreMs};
  std::atomic<int> dispersion_{kDefaultDispersion};
  std::atomic<bool> classic_{false};
  AdaptiveGazeFilter adaptive_;

  // MyThread only.
  std::array<Sample, kRingSize> ring_{};
  int ringIndex_ = 0;
  GazePoint fixationCentre_;
  GazePoint filteredGaze_;
  bool wasFixation_ = false;
  uint32_t lastGapTime_ = 0;
  bool fixationCalled_ = false;
  uint32_t lastFixationCall_ = 0;
  uint32_t lastSaccadeCall_ = 0;
};

// The label of the blink-filter toggle: "Ignore 150ms;after Blink".
std::string blinkFilterLabel(int blinkIgnoreMs);

class MouseFilter {
 public:
  static constexpr float kDefaultDispersionFactor = 4.1f;

  // Window heights per second the mouse may move and still be followed;
  // above 4 every position is taken. Never below 0.  [main]
  void setDispersionFactor(float f) { dispersionFactor_ = f < 0.0f ? 0.0f : f; }
  float dispersionFactor() const { return dispersionFactor_; }

  // Whether the mouse position (x, y) becomes the mouse gaze point.
  // `current` is that point now (it seeds the previous position on the
  // first call); `frameRate` is the measured frame rate.  [main]
  bool accept(float x, float y, GazePoint current, float windowHeight, float frameRate);

 private:
  float dispersionFactor_ = kDefaultDispersionFactor;
  bool started_ = false;
  float prevX_ = 0.0f, prevY_ = 0.0f;
};

}  // namespace sorvane
