#pragma once
// A tracker bridge: gaze samples that another process sends us (over OSC,
// "/sorvane/gaze" and "/sorvane/gaze/norm"), for trackers whose vendors ship
// no Linux runtime but a bridge that can. The receiver thread publishes each
// sample with its arrival time into a short queue; GazeInput::pollGaze takes
// them in order through the same filter, presence check and frame-rate
// estimate as a vendor tracker. A queue, not one record: when the polling
// thread is late, two samples arrive within one poll, and dropping the older
// one would complete a fixation a whole sample later.
//
// A WakeSignal, when set, is notified after each sample so the reader can
// sleep between its passes and still take a sample the moment it arrives.
//
// Threads: publish from the receiver thread (one writer at a time); take()
// from one reader (MyThread); sample() and active() from any thread. A reader
// always gets whole samples; a reader that falls more than the queue behind
// skips to the newest ones.

#include <array>
#include <atomic>
#include <cstdint>

#include "gaze/seq_lock.h"
#include "platform/clock.h"
#include "platform/gaze_sample_sink.h"
#include "platform/wake_signal.h"

namespace sorvane {

struct GazeFeedSample {
  uint64_t count = 0;  // this sample's number; 0 = the bridge never sent one
  float x = 0.0f;      // screen pixels, or 0..1 of the screen when normalized
  float y = 0.0f;
  bool normalized = false;
  int64_t tMs = 0;     // arrival, on the program's clock
};

class GazeFeed final : public GazeSampleSink {
 public:
  static constexpr uint64_t kQueue = 16;

  // `clock` stamps arrivals; without one they are stamped 0.
  explicit GazeFeed(const Clock* clock = nullptr) : clock_(clock) {}
  GazeFeed(const GazeFeed&) = delete;
  GazeFeed& operator=(const GazeFeed&) = delete;

  // [main]
  void setWake(WakeSignal* wake) { wake_.store(wake, std::memory_order_release); }

  void publish(float x, float y, bool normalized) override {  // [receiver]
    GazeFeedSample s;
    s.count = count_.load(std::memory_order_relaxed) + 1;
    s.x = x;
    s.y = y;
    s.normalized = normalized;
    s.tMs = clock_ ? clock_->millis() : 0;
    slots_[s.count % kQueue].store(s);
    count_.store(s.count, std::memory_order_release);
    if (WakeSignal* w = wake_.load(std::memory_order_acquire)) w->notify();
  }
  // The newest sample.  [any]
  GazeFeedSample sample() const {
    const uint64_t n = count_.load(std::memory_order_acquire);
    return n == 0 ? GazeFeedSample{} : slots_[n % kQueue].load();
  }
  // The oldest sample after `last` (a count), skipping any the writer has
  // already overwritten; false when there is none.  [one reader]
  bool take(uint64_t last, GazeFeedSample* out) const {
    for (;;) {
      const uint64_t n = count_.load(std::memory_order_acquire);
      if (n <= last) return false;
      const uint64_t want = n - last > kQueue - 1 ? n - (kQueue - 1) : last + 1;
      const GazeFeedSample s = slots_[want % kQueue].load();
      if (s.count == want) {
        *out = s;
        return true;
      }
      // Overwritten while we read: the writer is a queue ahead; look again.
    }
  }
  // The bridge has sent at least one sample.  [any]
  bool active() const { return count_.load(std::memory_order_relaxed) != 0; }

 private:
  const Clock* clock_;
  std::atomic<WakeSignal*> wake_{nullptr};
  std::atomic<uint64_t> count_{0};
  std::array<SeqLock<GazeFeedSample>, kQueue> slots_;
};

}  // namespace sorvane
