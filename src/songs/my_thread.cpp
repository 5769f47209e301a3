/*
 * Runs the background thread: the start-up hooks once, then the pass hooks until the thread is
 * asked to stop.
 */
#include "songs/my_thread.h"

namespace sorvane {

MyThread::MyThread(Clock& clock, std::ostream& log) : clock_(clock), log_(log) {}

MyThread::~MyThread() { stopAndJoin(); }

void MyThread::threadedFunction() {
  call(hooks_.initialLoad);
  log_ << "Thread Setup Complete" << std::endl;
  call(hooks_.onReady);
  // Set only after both start-up hooks return; the release store pairs with the acquire in
  // ready().
  ready_.store(true, std::memory_order_release);

  while (isThreadRunning()) {
    if (ready()) {
      call(hooks_.pollGaze);
      call(hooks_.pollOsc);
      call(hooks_.clockPass);
      passes_.fetch_add(1, std::memory_order_relaxed);
    }
    clock_.sleepMicros(1000);
  }
}

}  // namespace sorvane
