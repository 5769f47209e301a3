// The tracker intake runs in MyThread's 1 ms loop, which must not allocate.
// Counts heap allocations made on this thread while samples flow through
// pollGaze and the filter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "gaze/gaze_fakes.h"
#include "gaze/gaze_input.h"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace sorvane {
namespace {

TEST(GazeIntake, PollingAllocatesNothing) {
  ManualClock clock;
  testing::FakeHost host;
  testing::FakeEyeXRuntime eyeX;
  testing::FakeIntelliGazeRuntime intelliGaze;
  GazeInput gaze(clock, host, eyeX, intelliGaze, [](const std::string&) {});
  gaze.resetSources();
  gaze.connectTracker();
  for (int samples : {2, 6, 1}) {
    gaze.filter().setFixationSamples(samples);
    for (int i = 1; i <= 100; ++i) {
      clock.advanceMillis(4);
      intelliGaze.deliver(samples * 1000 + i, 400 + i % 7, 300);
      counting = true;
      gaze.pollGaze();
      gaze.pollGaze();  // no new sample
      counting = false;
    }
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(host.selections.load(), 200);

  counting = true;  // the count does see allocations
  ::operator delete(::operator new(16));
  counting = false;
  EXPECT_EQ(allocations, 1);
}

}  // namespace
}  // namespace sorvane
