#pragma once
// Counts heap allocations made while counting is on, for tests and
// benchmarks that check a real-time path allocates nothing. Linking this
// (any use of AllocationCounter pulls in alloc_counter.cpp) replaces the
// program's global operator new and delete.
//
// Every form is replaced (throwing and nothrow, single and array, sized
// deletes) and all of them go to malloc and free: a sanitizer then sees one
// consistent pair, where a partial replacement would pair its own new with
// our free (the sample buffers' new (std::nothrow), the standard library's
// temporary buffers) and report a mismatch.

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
