#include "app/my_thread.h"

namespace sorvane {

MyThread::MyThread(Clock& clock, LogLine log) : clock_(clock), log_(std::move(log)) {}

MyThread::~MyThread() { stopAndJoin(); }

void MyThread::runInitialLoad() {
  call(hooks_.initialLoad);
  if (log_) log_("Thread Setup Complete");
  call(hooks_.onReady);
  ready_.store(true, std::memory_order_release);
}

void MyThread::runPass() {
  if (!ready()) return;
  call(hooks_.pollGaze);
  call(hooks_.pollOsc);
  call(hooks_.clockPass);
  passes_.fetch_add(1, std::memory_order_relaxed);
}

void MyThread::runGazePass() {
  if (!ready()) return;
  call(hooks_.pollGaze);
  gazeWakeups_.fetch_add(1, std::memory_order_relaxed);
}

void MyThread::threadedFunction() {
  runInitialLoad();
  while (isThreadRunning()) {
    runPass();
    // Sleep until the next full pass is due; a sample arriving meanwhile is
    // taken at once instead of waiting out the millisecond.
    const int64_t due = clock_.micros() + 1000;
    for (int64_t left = 1000; left > 0 && isThreadRunning(); left = due - clock_.micros()) {
      if (!gazeWake_.waitMicros(clock_, left)) break;
      runGazePass();
    }
  }
}

}  // namespace sorvane
