#pragma once
// A tracker bridge: gaze samples that another process sends us (over OSC,
// "/sorvane/gaze" and "/sorvane/gaze/norm"), for trackers whose vendors ship
// no Linux runtime but a bridge that can. The feed is the bridge's sample
// record, as the vendor connectors have theirs: the receiver thread
// overwrites it, and GazeInput::pollGaze takes each new sample through the
// same filter, presence check and frame-rate estimate as a vendor tracker.
//
// Threads: publish from the receiver thread (one writer at a time); sample()
// from any thread. A reader always gets one whole sample.

#include <atomic>
#include <cstdint>

#include "gaze/seq_lock.h"

namespace sorvane {

struct GazeFeedSample {
  uint64_t count = 0;  // samples published so far; 0 = the bridge never sent one
  float x = 0.0f;      // screen pixels, or 0..1 of the screen when normalized
  float y = 0.0f;
  bool normalized = false;
};

class GazeFeed {
 public:
  GazeFeed() = default;
  GazeFeed(const GazeFeed&) = delete;
  GazeFeed& operator=(const GazeFeed&) = delete;

  void publish(float x, float y, bool normalized) {  // [receiver]
    GazeFeedSample s;
    s.count = count_.fetch_add(1, std::memory_order_relaxed) + 1;
    s.x = x;
    s.y = y;
    s.normalized = normalized;
    sample_.store(s);
  }
  GazeFeedSample sample() const { return sample_.load(); }  // [any]
  // The bridge has sent at least one sample.  [any]
  bool active() const { return count_.load(std::memory_order_relaxed) != 0; }

 private:
  std::atomic<uint64_t> count_{0};
  SeqLock<GazeFeedSample> sample_;
};

}  // namespace sorvane
