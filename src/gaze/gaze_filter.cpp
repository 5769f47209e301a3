/*
 * Turns raw samples into the filtered gaze point along one of three paths, chosen on each call:
 * the adaptive filter, the classic fixation check when N is 2 or more, or the classic speed check
 * when N is 1. Both classic paths keep filteredGaze_ and record gaps in lastGapTime_, after which
 * samples can be ignored for the blink time. MouseFilter, separately, rejects mouse moves that are
 * too fast.
 */
#include "gaze/gaze_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvane {
namespace {

// At a height of 1080 px: faster than 1.08 px per ms is a saccade, a jump of 54 px or more starts
// a new fixation, and each smoothing step moves 5 % of the way.
constexpr float kSaccadeSpeedPerMs = 0.001f;         // x screen height, per ms
constexpr float kJumpDistance = 0.05f;               // x screen height
constexpr float kSmoothing = 0.05f;                  // share of the raw sample per step

float distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

GazePoint smoothToward(GazePoint old, GazePoint raw) {
  old.x = (1.0f - kSmoothing) * old.x + kSmoothing * raw.x;
  old.y = (1.0f - kSmoothing) * old.y + kSmoothing * raw.y;
  return old;
}

}  // namespace

GazeFilter::GazeFilter(const Clock& clock) : clock_(clock) {}

void GazeFilter::setFixationSamples(int n) {
  fixationSamples_.store(std::clamp(n, kMinFixationSamples, kMaxFixationSamples),
                         std::memory_order_relaxed);
}

bool GazeFilter::inBlinkIgnore(uint32_t now) const {
  // Unsigned subtraction keeps the elapsed time right across a wrap of the 32-bit millisecond
  // clock.
  return ignoreAfterBlink() && static_cast<int64_t>(now - lastGapTime_) < blinkIgnoreTime();
}

bool GazeFilter::isFixation(float rawX, float rawY, float screenHeight, uint32_t now) {
  const int n = std::max(fixationSamples(), 1);
  ringIndex_ %= n;  // N may have shrunk since the last call
  ring_[ringIndex_] = Sample{now, rawX, rawY};

  float sumX = 0.0f, sumY = 0.0f;
  for (int i = 0; i < n; ++i) {
    sumX += ring_[i].x;
    sumY += ring_[i].y;
  }
  fixationCentre_ = GazePoint{sumX / n, sumY / n, 0.0f};

  const uint32_t dt = fixationCalled_ ? now - lastFixationCall_ : 0;
  fixationCalled_ = true;
  lastFixationCall_ = now;

  // Dispersion is measured per millisecond of sample interval; with no
  // interval there is nothing to measure.
  bool result = dt > 0;
  // At dispersion 7 and 1080 px the limit is 0.756 px per ms, so with 16 ms between calls, each of
  // the N samples must lie within 12.1 px of their mean.
  const float limit = static_cast<float>(dispersion()) / 10000.0f * screenHeight;
  for (int i = 0; result && i < n; ++i) {
    float d = distance(ring_[i].x, ring_[i].y, fixationCentre_.x, fixationCentre_.y);
    if (d / static_cast<float>(dt) > limit) result = false;
  }

  // Before the index advances, ringIndex_ holds the newest sample and the next slot holds the
  // oldest. With N = 2, more than 71.4 ms between them counts as a gap. Slots never written hold
  // time 0, so the first calls count as a gap.
  const uint32_t span = ring_[ringIndex_].time - ring_[(ringIndex_ + 1) % n].time;
  if (span > n * 1000.0 / kMinSampleRate) {
    lastGapTime_ = now;
    result = false;
  }
  if (inBlinkIgnore(now)) result = false;

  ringIndex_ = (ringIndex_ + 1) % n;
  return result;
}

GazePoint GazeFilter::filterGaze(GazePoint raw, float screenHeight, uint32_t timeMs) {
  if (!classic()) {
    filteredGaze_ = adaptive_.filter(raw, screenHeight, timeMs, fixationSamples());
    wasFixation_ = adaptive_.inFixation();
  } else if (fixationSamples() >= 2) {
    filterFixations(raw, screenHeight, timeMs);
  } else {
    filterSaccades(raw, screenHeight, timeMs);
  }
  return filteredGaze_;
}

void GazeFilter::filterFixations(GazePoint raw, float screenHeight, uint32_t now) {
  const bool fixation = isFixation(raw.x, raw.y, screenHeight, now);
  if (fixation) {
    float d = distance(filteredGaze_.x, filteredGaze_.y, raw.x, raw.y);
    if (wasFixation_ || d < kJumpDistance * screenHeight) {
      filteredGaze_ = smoothToward(filteredGaze_, raw);
    } else {
      filteredGaze_ = raw;  // first sample of a new fixation far away
    }
  }
  wasFixation_ = fixation;
}

void GazeFilter::filterSaccades(GazePoint raw, float screenHeight, uint32_t now) {
  const uint32_t dt = now - lastSaccadeCall_;
  lastSaccadeCall_ = now;
  if (dt > 1000.0 / kMinSampleRate) lastGapTime_ = now;
  if (inBlinkIgnore(now)) return;

  float d = distance(filteredGaze_.x, filteredGaze_.y, raw.x, raw.y);
  // Two samples in the same millisecond that differ are as fast as it gets.
  float speed = dt > 0 ? d / static_cast<float>(dt)
                       : (d > 0.0f ? std::numeric_limits<float>::infinity() : 0.0f);
  // Speed is measured from the filtered point, not from the previous sample. A sample 20 px away
  // after 16 ms gives 1.25 px/ms, which is above 1.08 at 1080 px, so the point jumps.
  if (speed > kSaccadeSpeedPerMs * screenHeight) {
    filteredGaze_ = raw;
  } else {
    filteredGaze_ = smoothToward(filteredGaze_, raw);
  }
}

std::string blinkFilterLabel(int blinkIgnoreMs) {
  return "Ignore " + std::to_string(blinkIgnoreMs) + "ms;after Blink";
}

bool MouseFilter::accept(float x, float y, GazePoint current, float windowHeight,
                         float frameRate) {
  if (!started_) {
    started_ = true;
    prevX_ = current.x;
    prevY_ = current.y;
  }
  // A factor above 4 takes every position. Otherwise, the distance times the frame rate is the
  // speed in px per second, so a factor of 2 at 60 fps with a 1000 px window accepts moves under
  // 33.3 px a frame. The previous position updates even when a move is rejected.
  bool take = dispersionFactor_ > 4.0f ||
              windowHeight * dispersionFactor_ > distance(x, y, prevX_, prevY_) * frameRate;
  prevX_ = x;
  prevY_ = y;
  return take;
}

}  // namespace sorvane
