#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace sorvane {
namespace {

class Counter : public Thread {
 public:
  ~Counter() override { stopAndJoin(); }
  std::atomic<int> loops{0};

 protected:
  void threadedFunction() override {
    while (isThreadRunning()) loops.fetch_add(1);
  }
};

TEST(Thread, RunsUntilStoppedAndJoins) {
  Counter t;
  EXPECT_FALSE(t.isThreadRunning());
  ASSERT_TRUE(t.startThread());
  EXPECT_FALSE(t.startThread());  // started once only
  while (t.loops.load() < 10) {
  }
  EXPECT_TRUE(t.isAlive());
  t.stopAndJoin();
  EXPECT_FALSE(t.isAlive());
  int after = t.loops.load();
  EXPECT_EQ(t.loops.load(), after);
}

TEST(Thread, JoinWithoutStartAndDoubleStopAreHarmless) {
  Counter t;
  t.waitForThread();
  t.stopAndJoin();
  t.stopAndJoin();
}

}  // namespace
}  // namespace sorvane
