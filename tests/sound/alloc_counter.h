#pragma once
// Counts heap allocations made while counting is on, for tests that check a
// real-time path allocates nothing. The global operator new of this test
// executable is replaced in alloc_counter_fixture.cpp; use this, don't add
// another replacement.

#include <atomic>

namespace sorvane::testing_util {

struct AllocationCounter {
  static std::atomic<bool> counting;
  static std::atomic<int> count;
  AllocationCounter() {
    count = 0;
    counting = true;
  }
  ~AllocationCounter() { counting = false; }
  int stop() {
    counting = false;
    return count.load();
  }
};

}  // namespace sorvane::testing_util
