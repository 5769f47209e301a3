#include "app/my_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gaze/gaze_feed.h"
#include "platform/log.h"

namespace sorvane {
namespace {

// A gate the test opens; the thread waits at it.
class Gate {
 public:
  void wait() {
    std::unique_lock<std::mutex> l(m_);
    arrived_ = true;
    cv_.notify_all();
    cv_.wait(l, [&] { return open_; });
  }
  void waitUntilArrived() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return arrived_; });
  }
  void open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool arrived_ = false, open_ = false;
};

TEST(MyThread, NoPassBeforeTheInitialLoadHasFinished) {
  ManualClock clock;
  MemoryLog log;
  MyThread t(clock, log.sink());
  Gate loading;
  std::atomic<int> gazePolls{0};
  std::atomic<bool> appRunning{false};
  t.setHooks({[&] { loading.wait(); }, [&] { appRunning = true; }, [&] { ++gazePolls; }, {}, {}});
  ASSERT_TRUE(t.startThread());
  loading.waitUntilArrived();
  EXPECT_FALSE(t.ready());
  EXPECT_FALSE(appRunning.load());
  EXPECT_EQ(gazePolls.load(), 0);
  EXPECT_TRUE(log.lines().empty());

  loading.open();
  while (t.passes() < 5) {
  }
  EXPECT_TRUE(t.ready());
  EXPECT_TRUE(appRunning.load());
  EXPECT_GE(gazePolls.load(), 5);
  t.stopAndJoin();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Thread Setup Complete"});
}

TEST(MyThread, PassRunsTheHooksInOrderWithOneMillisecondSleep) {
  ManualClock clock;
  MemoryLog log;
  MyThread t(clock, log.sink());
  std::vector<std::string> calls;  // written by the thread only until join
  std::vector<int64_t> stamps;
  Gate third;
  t.setHooks({{}, {},
              [&] {
                calls.push_back("gaze");
                stamps.push_back(clock.micros());
              },
              [&] { calls.push_back("osc"); },
              [&] {
                calls.push_back("clock");
                if (calls.size() == 9) third.wait();
              }});
  t.startThread();
  third.waitUntilArrived();
  t.stopThread();
  third.open();
  t.waitForThread();
  ASSERT_EQ(calls.size(), 9u);  // the pass in progress finished, no further pass began
  EXPECT_EQ(calls[0], "gaze");
  EXPECT_EQ(calls[1], "osc");
  EXPECT_EQ(calls[2], "clock");
  EXPECT_EQ(stamps[1] - stamps[0], 1000);
  EXPECT_EQ(stamps[2] - stamps[1], 1000);
  EXPECT_FALSE(t.isAlive());
}

// The headless runner drives the passes itself: time moves only when it says.
TEST(MyThread, PassesRunInStepWithoutAThread) {
  ManualClock clock;
  MyThread t(clock, nullptr);
  int polls = 0;
  t.setHooks({{}, {}, [&] { ++polls; }, {}, {}});
  t.runPass();
  EXPECT_EQ(polls, 0);  // not ready before the initial load
  t.runInitialLoad();
  for (int i = 0; i < 3; ++i) t.runPass();
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(clock.micros(), 0);
}


// A tracker sample arriving between passes wakes the thread: gaze intake runs
// for it at once (the extra intakes below), while the full passes keep their
// millisecond pace for the song clock.
TEST(MyThread, ASampleArrivingWakesGazeIntakeBetweenPasses) {
  SteadyClock clock;
  MyThread t(clock, nullptr);
  GazeFeed feed(&clock);
  std::atomic<uint64_t> taken{0};
  std::atomic<int> clockPasses{0};
  t.setHooks({{}, {},
              [&] {
                GazeFeedSample s;
                while (feed.take(taken, &s)) taken = s.count;
              },
              {}, [&] { ++clockPasses; }});
  feed.setWake(&t.gazeWake());
  ASSERT_TRUE(t.startThread());
  while (!t.ready()) std::this_thread::yield();
  for (int i = 1; i <= 50 && t.gazeWakeups() == 0; ++i) {
    feed.publish(static_cast<float>(i), 1.0f, false);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  // Bounded wait: a stalled thread fails the test rather than hanging it.
  for (int i = 0; i < 5000 && taken.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  t.stopAndJoin();
  EXPECT_GE(t.gazeWakeups(), 1u);
  EXPECT_GE(taken.load(), 1u);
  EXPECT_GE(clockPasses.load(), 1);
}

}  // namespace
}  // namespace sorvane
