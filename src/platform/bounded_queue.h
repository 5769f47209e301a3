#pragma once
// BoundedQueue: a bounded lock-free multi-producer, multi-consumer queue of
// small plain values (a ring with a sequence number per cell). Push never
// blocks and never allocates; when the queue is full the value is dropped
// and push returns false. Used wherever one thread hands small messages to
// another: note events to the audio thread, remote presses to main.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sorvane {

template <typename T, size_t Capacity>
class BoundedQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity is a power of two");

 public:
  static constexpr size_t kCapacity = Capacity;

  BoundedQueue() {
    for (size_t i = 0; i < kCapacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  bool push(const T& value) noexcept {  // [any]
    size_t pos = enqueuePos_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos & kMask];
      size_t seq = cell.sequence.load(std::memory_order_acquire);
      auto diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos);
      if (diff == 0) {
        if (enqueuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          cell.value = value;
          cell.sequence.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;  // full
      } else {
        pos = enqueuePos_.load(std::memory_order_relaxed);
      }
    }
  }

  bool pop(T& value) noexcept {  // [any]
    size_t pos = dequeuePos_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos & kMask];
      size_t seq = cell.sequence.load(std::memory_order_acquire);
      auto diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos + 1);
      if (diff == 0) {
        if (dequeuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          value = cell.value;
          cell.sequence.store(pos + kMask + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;  // empty
      } else {
        pos = dequeuePos_.load(std::memory_order_relaxed);
      }
    }
  }

 private:
  struct Cell {
    std::atomic<size_t> sequence;
    T value;
  };
  static constexpr size_t kMask = kCapacity - 1;
  std::array<Cell, kCapacity> cells_;
  alignas(64) std::atomic<size_t> enqueuePos_{0};
  alignas(64) std::atomic<size_t> dequeuePos_{0};
};

}  // namespace sorvane
