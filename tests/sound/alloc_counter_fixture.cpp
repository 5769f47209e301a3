/*
 * Replaces the test executable's plain and array operator new and their deletes, so each such
 * allocation made while AllocationCounter::counting is set adds one to AllocationCounter::count.
 */
#include <cstdlib>
#include <new>

#include "alloc_counter.h"

namespace sorvane::testing_util {
std::atomic<bool> AllocationCounter::counting{false};
std::atomic<int> AllocationCounter::count{0};
}  // namespace sorvane::testing_util

using sorvane::testing_util::AllocationCounter;

void* operator new(std::size_t n) {
  if (AllocationCounter::counting.load(std::memory_order_relaxed)) AllocationCounter::count.fetch_add(1);
  // malloc(0) may return null, so a zero-byte request asks for one byte; a real null still throws
  // bad_alloc.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
