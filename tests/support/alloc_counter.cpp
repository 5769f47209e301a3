/*
 * Keeps the two shared counter flags and replaces every global operator new and delete form. Each
 * new goes through countedAlloc, which adds one to the count only while counting is set and asks
 * malloc for at least one byte; the throwing forms turn a null result into std::bad_alloc. Each
 * delete hands its pointer to free.
 */
#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace sorvane::testing_util {
std::atomic<bool> AllocationCounter::counting{false};
std::atomic<int> AllocationCounter::count{0};
}  // namespace sorvane::testing_util

namespace {

void* countedAlloc(std::size_t n) noexcept {
  using sorvane::testing_util::AllocationCounter;
  if (AllocationCounter::counting.load(std::memory_order_relaxed)) AllocationCounter::count.fetch_add(1);
  // A zero-byte request asks malloc for one byte, so a null that malloc may return for size zero
  // is never read as a failure and thrown.
  return std::malloc(n ? n : 1);
}

void* countedAllocOrThrow(std::size_t n) {
  if (void* p = countedAlloc(n)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return countedAllocOrThrow(n); }
void* operator new[](std::size_t n) { return countedAllocOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
