#pragma once
// A two-step confirmation: the first firing arms it, a second firing within
// five seconds confirms, and an armed confirmation lapses after five seconds.
// The owner changes its button's label and state on each transition.
//
// Threads: [main] only.

#include <cstdint>

namespace sorvane {

class Confirmation {
 public:
  static constexpr int64_t kTimeoutMs = 5000;

  enum class Step { Armed, Confirmed };

  // The button fired at `nowMs`.
  Step fire(int64_t nowMs) {
    if (pending_ && nowMs - startMs_ <= kTimeoutMs) {
      pending_ = false;
      return Step::Confirmed;
    }
    pending_ = true;
    startMs_ = nowMs;
    return Step::Armed;
  }
  // True once, in the frame in which an armed confirmation lapses.
  bool lapsed(int64_t nowMs) {
    if (!pending_ || nowMs - startMs_ <= kTimeoutMs) return false;
    pending_ = false;
    return true;
  }
  void cancel() { pending_ = false; }
  bool pending() const { return pending_; }

 private:
  bool pending_ = false;
  int64_t startMs_ = 0;
};

}  // namespace sorvane
