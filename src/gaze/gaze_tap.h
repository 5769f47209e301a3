#pragma once
// A tap on the tracker's raw samples for the gaze check page: MyThread puts
// each sample in (window pixels, its time), main takes them out once a
// frame. Only while switched on; a sample that finds the ring full is
// dropped. Fixed size, no allocation, no lock (one writer, one reader).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sorvane {

class GazeTap {
 public:
  struct Sample {
    int64_t tMs = 0;
    float x = 0.0f, y = 0.0f;  // (0, 0): a lost sample
  };

  void setOn(bool on) { on_.store(on, std::memory_order_release); }  // [main]
  bool on() const { return on_.load(std::memory_order_acquire); }    // [any]

  void put(const Sample& s) {  // [MyThread]
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kSize) return;
    ring_[head % kSize] = s;
    head_.store(head + 1, std::memory_order_release);
  }

  // Hands every waiting sample to `take`, oldest first.  [main]
  template <typename F>
  void drain(F&& take) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t head = head_.load(std::memory_order_acquire);
    for (; tail != head; ++tail) take(ring_[tail % kSize]);
    tail_.store(tail, std::memory_order_release);
  }

 private:
  static constexpr size_t kSize = 1024;  // 8 s at 120 Hz between two frames is plenty
  std::atomic<bool> on_{false};
  std::array<Sample, kSize> ring_{};
  std::atomic<size_t> head_{0}, tail_{0};
};

}  // namespace sorvane
