#pragma once
// The hand-over between the audio callback and the threads that replace what
// it reads (synthesizers, accompaniment audio). The callback brackets each
// block with enter()/leave(); a thread that has just unpublished an object
// (atomic pointer swap) calls waitUntilOutside() before freeing it: once the
// callback is outside, or has started a later block, it can no longer hold
// the old pointer.

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace sorvane {

class CallbackGate {
 public:
  void enter() noexcept {  // [audio]
    inside_.store(true, std::memory_order_seq_cst);
    blocks_.fetch_add(1, std::memory_order_seq_cst);
  }
  void leave() noexcept { inside_.store(false, std::memory_order_seq_cst); }  // [audio]
  bool inside() const noexcept { return inside_.load(std::memory_order_seq_cst); }  // [any]
  uint64_t blocks() const noexcept { return blocks_.load(std::memory_order_seq_cst); }  // [any]

  // Waits in 1 ms steps while the callback is inside the block it was in when
  // called. Never call from the audio thread.  [main, MyThread]
  void waitUntilOutside(Clock& clock) const {
    uint64_t seen = blocks();
    while (inside() && blocks() == seen) clock.sleepMicros(1000);
  }

 private:
  std::atomic<bool> inside_{false};
  std::atomic<uint64_t> blocks_{0};
};

}  // namespace sorvane
