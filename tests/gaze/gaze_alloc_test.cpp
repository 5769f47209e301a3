// The tracker intake runs in MyThread's 1 ms loop, which must not allocate.
// Counts heap allocations made on this thread while samples flow through
// pollGaze and the filter.

#include <gtest/gtest.h>

#include "gaze/gaze_fakes.h"
#include "gaze/gaze_input.h"
#include "support/alloc_counter.h"

namespace sorvane {
namespace {

using testing_util::AllocationCounter;

TEST(GazeIntake, PollingAllocatesNothing) {
  ManualClock clock;
  testing::FakeHost host;
  testing::FakeEyeXRuntime eyeX;
  testing::FakeIntelliGazeRuntime intelliGaze;
  GazeInput gaze(clock, host, eyeX, intelliGaze, [](const std::string&) {});
  gaze.resetSources();
  gaze.connectTracker();
  AllocationCounter::count = 0;
  for (int samples : {2, 6, 1}) {
    gaze.filter().setFixationSamples(samples);
    for (int i = 1; i <= 100; ++i) {
      clock.advanceMillis(4);
      intelliGaze.deliver(samples * 1000 + i, 400 + i % 7, 300);
      AllocationCounter::counting = true;
      gaze.pollGaze();
      gaze.pollGaze();  // no new sample
      AllocationCounter::counting = false;
    }
  }
  EXPECT_EQ(AllocationCounter::count.load(), 0);
  EXPECT_GT(host.selections.load(), 200);

  AllocationCounter counter;  // the count does see allocations
  ::operator delete(::operator new(16));
  EXPECT_EQ(counter.stop(), 1);
}

}  // namespace
}  // namespace sorvane
