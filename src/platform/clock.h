#pragma once
// The one source of time. Every read of time in the program goes through a
// Clock so that dwell timing, gaze filtering, the song clock and scoring are
// reproducible: the program runs on a SteadyClock, tests on a ManualClock.
// Thread-safe: any thread may read; ManualClock may be advanced from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sorvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since the clock started.  [any]
  virtual int64_t micros() const = 0;
  // Milliseconds since the clock started.  [any]
  int64_t millis() const { return micros() / 1000; }
  double seconds() const { return static_cast<double>(micros()) / 1e6; }
  // Waits about `us` microseconds; a manual clock advances itself instead,
  // so loops that pace themselves run instantly in tests.  [any]
  virtual void sleepMicros(int64_t us) = 0;
};

class SteadyClock final : public Clock {
 public:
  SteadyClock();
  int64_t micros() const override;
  void sleepMicros(int64_t us) override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// Moves only when told. By default a sleep advances it, so loops that pace
// themselves run instantly in tests; a runner that steps time itself turns
// that off, and then the clock moves only when the runner moves it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t startMicros = 0) : now_(startMicros) {}
  int64_t micros() const override { return now_.load(std::memory_order_acquire); }
  void sleepMicros(int64_t us) override {
    if (sleepAdvances_.load(std::memory_order_relaxed)) advanceMicros(us);
  }
  void setSleepAdvances(bool on) { sleepAdvances_.store(on, std::memory_order_relaxed); }
  void advanceMicros(int64_t us) { now_.fetch_add(us, std::memory_order_acq_rel); }
  void advanceMillis(int64_t ms) { advanceMicros(ms * 1000); }
  void setMicros(int64_t us) { now_.store(us, std::memory_order_release); }

 private:
  std::atomic<int64_t> now_;
  std::atomic<bool> sleepAdvances_{true};
};

}  // namespace sorvane
