#pragma once
// WakeSignal: lets one thread sleep until either its time is up or another
// thread has something for it. MyThread sleeps on one between its 1 ms
// passes; a gaze sample arriving (the tracker bridge's receiver, a tracker
// runtime's callback) wakes it, so filtering and note selection start at the
// sample's arrival rather than at the next pass.
//
// Threads: notify() from any thread (it never blocks for long: a short
// critical section, no allocation); waitMicros() from one waiting thread.
// On a clock other than the SteadyClock (tests, headless runs) the wait is
// the clock's own sleep and then reports a notification that came in
// meanwhile, so paced loops still run instantly and repeatably.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"

namespace sorvane {

class WakeSignal {
 public:
  void notify() {  // [any]
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = true;
    }
    cv_.notify_one();
  }

  // Waits up to `us` microseconds; true when woken by notify() (the
  // notification is consumed), false when the time ran out.  [waiter]
  bool waitMicros(Clock& clock, int64_t us) {
    if (dynamic_cast<SteadyClock*>(&clock) == nullptr) {
      clock.sleepMicros(us);
      return take();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const bool woken = cv_.wait_for(lock, std::chrono::microseconds(us), [this] { return pending_; });
    pending_ = false;
    return woken;
  }

 private:
  bool take() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool was = pending_;
    pending_ = false;
    return was;
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
};

}  // namespace sorvane
