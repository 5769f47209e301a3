#pragma once
// A background thread with a running flag, in the shape the program's loops
// expect: a subclass implements threadedFunction() and loops while
// isThreadRunning(); the owner calls startThread() once and stopThread() +
// waitForThread() (or stopAndJoin()) at exit. The destructor of the subclass
// must join before its members go away: call stopAndJoin() there.
// start/stop/join are called by the owner thread ([main]); isThreadRunning()
// is read by the thread itself ([any]).

#include <atomic>
#include <thread>

namespace sorvane {

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread();

  // Sets the running flag and starts threadedFunction() on a new thread.
  // Returns false when the thread is already started.  [main]
  bool startThread();
  // Clears the running flag; the loop ends after its current pass.  [any]
  void stopThread() { running_.store(false, std::memory_order_release); }
  // Waits without a time limit for the thread to end. Called on the thread
  // itself it returns at once (the loop ends after its pass): a thread
  // cannot join itself, and only the owner touches the std::thread.  [any]
  void waitForThread();
  void stopAndJoin() {
    stopThread();
    waitForThread();
  }
  // [any]
  bool isThreadRunning() const { return running_.load(std::memory_order_acquire); }
  // True between startThread() and the end of threadedFunction().  [any]
  bool isAlive() const { return alive_.load(std::memory_order_acquire); }

 protected:
  virtual void threadedFunction() = 0;

 private:
  std::atomic<bool> running_{false};
  std::atomic<bool> alive_{false};
  std::atomic<std::thread::id> worker_{};  // set by the thread itself as it starts
  std::thread thread_;                     // the owner's only
};

}  // namespace sorvane
