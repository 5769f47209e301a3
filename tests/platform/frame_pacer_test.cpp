/*
 * Checks FramePacer on a ManualClock, whose sleeps move time forward. The period is 1e6 divided by
 * the frame rate, rounded. Each wait sleeps until the next deadline, so the time spent on a
 * frame's work is absorbed. When a deadline has already passed, the schedule restarts from now. A
 * rate of 0 makes waits return at once.
 */
#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

namespace sorvane {

// 1e6/30 gives 33333. After 10000 µs of work, the wait sleeps only 23333 to reach 33333, and the
// next deadline is 66666.
TEST(FramePacer, HoldsTheRateAndAbsorbsWorkTime) {
  ManualClock clock;
  FramePacer pacer(clock, 30.0);
  EXPECT_EQ(pacer.periodMicros(), 33333);
  pacer.waitForNextFrame();  // first frame starts at once
  EXPECT_EQ(clock.micros(), 0);
  clock.advanceMicros(10000);  // the frame's work
  pacer.waitForNextFrame();
  EXPECT_EQ(clock.micros(), 33333);
  pacer.waitForNextFrame();
  EXPECT_EQ(clock.micros(), 66666);
}

// The deadline at 33333 has long passed by 500000, so the wait returns without sleeping, and the
// next frame is one period later at 533333.
TEST(FramePacer, FallingBehindRestartsInsteadOfRacing) {
  ManualClock clock;
  FramePacer pacer(clock, 30.0);
  pacer.waitForNextFrame();
  clock.advanceMicros(500000);  // a long stall (loading)
  pacer.waitForNextFrame();
  EXPECT_EQ(clock.micros(), 500000);  // no sleep, no burst of catch-up frames after
  pacer.waitForNextFrame();
  EXPECT_EQ(clock.micros(), 533333);
}

// Over the two waits after the change, only one 60 Hz period (1e6/60 ≈ 16667) passes. After the
// rate is set to 0, the five waits add nothing.
TEST(FramePacer, ChangedRateTakesEffectAndZeroMeansUnpaced) {
  ManualClock clock;
  FramePacer pacer(clock, 30.0);
  pacer.waitForNextFrame();
  pacer.setFrameRate(60.0);
  pacer.waitForNextFrame();
  pacer.waitForNextFrame();
  EXPECT_EQ(clock.micros(), 16667);
  pacer.setFrameRate(0);
  for (int i = 0; i < 5; ++i) pacer.waitForNextFrame();
  EXPECT_EQ(clock.micros(), 16667);
}

}  // namespace sorvane
