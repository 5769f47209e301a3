// The gaze point crosses threads (tracker callbacks, MyThread, main). These
// tests hammer the publication from several threads at once and check that
// no reader ever sees parts of two different writes. Run them under
// ThreadSanitizer too (-DSORVANE_TSAN=ON).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "gaze/gaze_fakes.h"
#include "gaze/gaze_input.h"
#include "gaze/gaze_point.h"
#include "gaze/seq_lock.h"

namespace sorvane {
namespace {

constexpr int kWrites = 200'000;

// Wide enough that a copy takes a while, so an unguarded read would overlap writes.
struct Record {
  int64_t words[16];
  bool valid;
};

TEST(GazeThreads, SeqLockRecordIsNeverTorn) {
  SeqLock<Record> lock;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int64_t> reads{0};
  std::atomic<int> readers{0};
  auto writer = [&](int64_t base) {
    while (readers.load() < 2) std::this_thread::yield();
    for (int64_t i = 0; i < kWrites; ++i) {
      Record r;
      for (int64_t& w : r.words) w = base + i;
      r.valid = (i & 1) != 0;
      lock.store(r);
    }
  };
  auto reader = [&] {
    readers.fetch_add(1);
    while (!done.load()) {
      Record r = lock.load();
      for (int64_t w : r.words) {
        if (w != r.words[0]) torn.fetch_add(1);
      }
      if (r.valid != ((r.words[0] & 1) != 0)) torn.fetch_add(1);
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::thread r1(reader), r2(reader);
  std::thread w1(writer, 0), w2(writer, int64_t{1} << 40);
  w1.join();
  w2.join();
  done = true;
  r1.join();
  r2.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(reads.load(), 0);
}

// The whole path: a tracker thread delivers samples, MyThread polls and
// filters them, main moves the mouse, forces it on and off and checks the
// tracker presence, while a consumer reads the gaze point. Every source
// carries x == y (our window sits at the screen origin), so any mix of two
// points shows.
TEST(GazeThreads, PublishedGazePointIsNeverTorn) {
  ManualClock clock;
  testing::FakeHost host;
  host.rect = WindowRect{0, 0, 1000, 1000};
  testing::FakeEyeXRuntime eyeX;
  testing::FakeIntelliGazeRuntime intelliGaze;
  GazeInput gaze(clock, host, eyeX, intelliGaze, [](const std::string&) {});
  gaze.resetSources();
  gaze.connectTracker();

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<int> running{0};  // the tracker starts once the other three run
  std::thread tracker([&] {
    while (running.load() < 3) std::this_thread::yield();
    for (int i = 1; i <= 20'000; ++i) {
      if (i % 16 == 0) std::this_thread::yield();
      clock.advanceMillis(3);
      double v = (i % 2) ? 100.0 + i % 300 : 700.0;
      intelliGaze.deliver(i, v, v);
    }
    done = true;
  });
  std::thread myThread([&] {
    running.fetch_add(1);
    for (int i = 0; !done.load(); ++i) {
      gaze.pollGaze();
      if (i % 8 == 0) std::this_thread::yield();
    }
  });
  std::thread consumer([&] {
    running.fetch_add(1);
    while (!done.load()) {
      GazePoint p = gaze.gazePoint();
      if (p.x != p.y) torn.fetch_add(1);
    }
  });
  testing::RecordingGraphics g;
  running.fetch_add(1);
  for (int i = 0; !done.load(); ++i) {  // main
    float v = static_cast<float>(i % 500);
    gaze.mouseMoved(v, v);
    if (i % 64 == 0) gaze.toggleForceMouse();
    gaze.checkGazePresence(g);
    g.ops.clear();
    std::this_thread::yield();
  }
  tracker.join();
  myThread.join();
  consumer.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(host.selections.load(), 0);
}

}  // namespace
}  // namespace sorvane
