#include "platform/clock.h"

#include <gtest/gtest.h>

namespace sorvane {

TEST(ManualClock, AdvancesOnlyWhenTold) {
  ManualClock clock(1000);
  EXPECT_EQ(clock.micros(), 1000);
  clock.advanceMillis(5);
  EXPECT_EQ(clock.micros(), 6000);
  EXPECT_EQ(clock.millis(), 6);
  clock.sleepMicros(4000);  // a paced loop on a manual clock moves time itself
  EXPECT_EQ(clock.millis(), 10);
}

TEST(SteadyClock, NeverGoesBack) {
  SteadyClock clock;
  int64_t a = clock.micros();
  clock.sleepMicros(1000);
  EXPECT_GE(clock.micros(), a + 1000);
}

}  // namespace sorvane
