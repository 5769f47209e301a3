#pragma once
// A small record shared between one or more writers (tracker callback
// threads) and readers (MyThread, main) without a mutex: a reader always gets
// one whole record as some writer stored it, never a mix of two.
//
// The record is kept in atomic words guarded by a sequence counter (odd while
// a write is in progress). Writers serialise on the counter; they never wait
// for readers. Readers retry while a write overlaps their copy. The words are
// written with release and read with acquire, which orders them against the
// counter without standalone fences (which ThreadSanitizer cannot follow).
// T must be trivially copyable.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sorvane {

template <typename T>
class SeqLock {
  static_assert(std::is_trivially_copyable_v<T>, "SeqLock holds plain records only");

 public:
  SeqLock() { store(T{}); }
  SeqLock(const SeqLock&) = delete;
  SeqLock& operator=(const SeqLock&) = delete;

  void store(const T& value) {  // [any]
    uint64_t words[kWords] = {};
    std::memcpy(words, &value, sizeof(T));
    uint32_t seq = seq_.load(std::memory_order_relaxed);
    for (;;) {
      if ((seq & 1u) == 0 &&
          seq_.compare_exchange_weak(seq, seq + 1, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
        break;
      }
      seq = seq_.load(std::memory_order_relaxed);
    }
    for (size_t i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_release);
    seq_.store(seq + 2, std::memory_order_release);
  }

  T load() const {  // [any]
    uint64_t words[kWords];
    for (;;) {
      uint32_t before = seq_.load(std::memory_order_acquire);
      if (before & 1u) continue;
      for (size_t i = 0; i < kWords; ++i) words[i] = words_[i].load(std::memory_order_acquire);
      if (seq_.load(std::memory_order_relaxed) == before) break;
    }
    T value;
    std::memcpy(&value, words, sizeof(T));
    return value;
  }

 private:
  static constexpr size_t kWords = (sizeof(T) + sizeof(uint64_t) - 1) / sizeof(uint64_t);
  std::atomic<uint32_t> seq_{0};
  std::atomic<uint64_t> words_[kWords] = {};
};

}  // namespace sorvane
