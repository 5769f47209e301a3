#pragma once
// MyThread: the program's one background thread. Before its loop it runs the
// initial load (interface sounds and the current instruments), logs
// "Thread Setup Complete" and marks itself ready; then, about a thousand
// times a second, runPass() polls the eye tracker, polls the OSC receiver and
// runs the song clock pass, sleeping 1 ms through the Clock between passes.
// A gaze sample arriving wakes the sleep (gazeWake()): the tracker intake
// runs at once, and the full pass keeps its 1 ms pace for the song clock.
//
// The headless runner does not start the thread: it calls runInitialLoad()
// once and then runPass() itself, in step with a ManualClock that only it
// moves, so a run is the same on every machine.
//
// Owned by App. Hooks are set on the main thread before the start and never
// changed afterwards. App's exit calls stopAndJoin(): the current pass and
// its sleep end, then the thread ends (no time limit). A pass allocates
// nothing and touches no file: the hooks must keep to that.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/wake_signal.h"

namespace sorvane {

class MyThread : public Thread {
 public:
  struct Hooks {
    std::function<void()> initialLoad;  // runs once before the loop
    std::function<void()> onReady;      // after the load: mark the application running
    std::function<void()> pollGaze;     // tracker gaze intake (filter + note selection)
    std::function<void()> pollOsc;      // remote buttons
    std::function<void()> clockPass;    // song clock, accompaniment, metronome
  };

  // `log` receives the start-up line.
  MyThread(Clock& clock, LogLine log);
  ~MyThread() override;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }  // [main], before start

  // The load before the loop; the thread calls it first, the headless runner
  // calls it itself.  [MyThread]
  void runInitialLoad();
  // One pass of the loop; does nothing until the initial load has finished.  [MyThread]
  void runPass();
  // Tracker gaze intake alone, for a sample that woke the thread.  [MyThread]
  void runGazePass();
  // Notified by whatever delivers tracker samples.  [any]
  WakeSignal& gazeWake() { return gazeWake_; }

  bool ready() const { return ready_.load(std::memory_order_acquire); }  // [any]
  // Passes run so far; for tests and diagnostics.  [any]
  uint64_t passes() const { return passes_.load(std::memory_order_relaxed); }
  uint64_t gazeWakeups() const { return gazeWakeups_.load(std::memory_order_relaxed); }

 protected:
  void threadedFunction() override;

 private:
  static void call(const std::function<void()>& f) {
    if (f) f();
  }

  // Constant after construction.
  Clock& clock_;
  LogLine log_;
  // Set before start, read by the thread only.
  Hooks hooks_;
  std::atomic<bool> ready_{false};
  std::atomic<uint64_t> passes_{0};
  std::atomic<uint64_t> gazeWakeups_{0};
  WakeSignal gazeWake_;
};

}  // namespace sorvane
