#pragma once
// MyThread: the program's one background thread. Before its loop it runs the
// initial load (interface sounds and the current instruments), prints
// "Thread Setup Complete" and marks itself ready; then, about a thousand times
// a second, each pass polls the eye tracker, polls the OSC receiver and runs
// the song clock pass, sleeping 1 ms through the Clock between passes.
//
// Owned by ofApp. Hooks are set on the main thread before startThread() and
// never changed afterwards. The destructor of ofApp calls stopAndJoin(): the
// current pass and its sleep end, then the thread ends (no time limit).
// A pass allocates nothing and touches no file: the hooks must keep to that.

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>

#include "platform/clock.h"
#include "platform/thread.h"

namespace sorvane {

class MyThread : public Thread {
 public:
  struct Hooks {
    std::function<void()> initialLoad;  // runs once on this thread before the loop
    std::function<void()> onReady;      // after the load: mark the application running
    std::function<void()> pollGaze;     // tracker gaze intake (filter + note selection)
    std::function<void()> pollOsc;      // remote buttons
    std::function<void()> clockPass;    // song clock, accompaniment, metronome
  };

  // `log` receives the start-up line; it must outlive the thread.
  explicit MyThread(Clock& clock, std::ostream& log);
  ~MyThread() override;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }  // [main], before start

  bool ready() const { return ready_.load(std::memory_order_acquire); }  // [any]
  // Passes run so far; for tests and diagnostics.  [any]
  uint64_t passes() const { return passes_.load(std::memory_order_relaxed); }

 protected:
  void threadedFunction() override;

 private:
  static void call(const std::function<void()>& f) {
    if (f) f();
  }

  // Constant after construction.
  Clock& clock_;
  std::ostream& log_;
  // Set before start, read by the thread only.
  Hooks hooks_;
  std::atomic<bool> ready_{false};
  std::atomic<uint64_t> passes_{0};
};

}  // namespace sorvane
