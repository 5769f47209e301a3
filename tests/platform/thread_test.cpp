#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace sorvane {
namespace {

class Counter : public Thread {
 public:
  ~Counter() override { stopAndJoin(); }
  std::atomic<int> loops{0};
  std::atomic<bool> finished{false};
  int stopItselfAfter = 0;  // > 0: the loop stops and joins from its own thread

 protected:
  void threadedFunction() override {
    while (isThreadRunning()) {
      if (loops.fetch_add(1) + 1 == stopItselfAfter) stopAndJoin();
    }
    // Slow to wind down, so a join that returned early would find it unfinished.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finished.store(true);
  }
};

TEST(Thread, RunsUntilStoppedAndJoinWaitsForItsEnd) {
  Counter t;
  EXPECT_FALSE(t.isThreadRunning());
  ASSERT_TRUE(t.startThread());
  EXPECT_TRUE(t.isThreadRunning());
  EXPECT_FALSE(t.startThread());  // started once only
  while (t.loops.load() < 10) {
  }
  EXPECT_TRUE(t.isAlive());
  t.stopAndJoin();
  EXPECT_TRUE(t.finished.load()) << "the join returned before the thread's function ended";
  EXPECT_FALSE(t.isAlive());
  EXPECT_FALSE(t.isThreadRunning());
}

TEST(Thread, StoppingANeverStartedThreadLeavesItStartable) {
  Counter t;
  t.waitForThread();
  t.stopAndJoin();
  t.stopAndJoin();
  EXPECT_FALSE(t.isAlive());
  EXPECT_EQ(t.loops.load(), 0);
  ASSERT_TRUE(t.startThread());
  while (t.loops.load() < 1) {
  }
  t.stopAndJoin();
  EXPECT_TRUE(t.finished.load());
}

// A loop that ends itself (the program's exit can come from its own thread)
// must not join itself, which would end the process.
TEST(Thread, StopAndJoinFromItsOwnThreadEndsTheLoop) {
  Counter t;
  t.stopItselfAfter = 3;
  ASSERT_TRUE(t.startThread());
  t.waitForThread();
  EXPECT_EQ(t.loops.load(), 3);
  EXPECT_TRUE(t.finished.load());
  EXPECT_FALSE(t.isAlive());
}

}  // namespace
}  // namespace sorvane
