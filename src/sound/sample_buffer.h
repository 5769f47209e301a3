#pragma once
// SampleBuffer: a render block over one or two caller-owned float arrays
// (the audio engine's working buffers); a block with a null right channel is
// mono. It owns nothing and allocates nothing, so the audio thread may make
// one per block. Decoded sample files are SampleData.

#include <cstdint>

namespace sorvane {

class SampleBuffer {
 public:
  SampleBuffer() = default;
  // `right` may be null for a mono block. The arrays must hold `frames`
  // floats and outlive the block.
  SampleBuffer(float* left, float* right, uint32_t frames) noexcept
      : data_{left, right}, frames_(frames), channels_(right ? 2 : 1) {}

  float* channel(int c) noexcept { return c >= 0 && c < 2 ? data_[c] : nullptr; }
  const float* channel(int c) const noexcept { return c >= 0 && c < 2 ? data_[c] : nullptr; }
  uint32_t frames() const noexcept { return frames_; }
  int channels() const noexcept { return channels_; }
  // Zeroes `count` frames of every channel from `start`.  [any, no allocation]
  void clear(uint32_t start, uint32_t count) noexcept;

 private:
  float* data_[2] = {nullptr, nullptr};
  uint32_t frames_ = 0;
  int channels_ = 0;
};

}  // namespace sorvane
