#pragma once
// SampleBuffer: float sample storage of up to two channels. Two uses:
//  - owning: the decoded audio of a sample file, each channel holding
//    frames + kGuardFrames floats, the guard frames 0.0 so an interpolating
//    reader may look one frame past the end without a bounds test;
//  - wrapping: a render block over two caller-owned arrays (the audio
//    engine's working buffers). A block with fewer than 2 channels is mono.
// Not thread-safe by itself; an owning buffer is written once while loading
// (off the audio thread) and only read afterwards.

#include <cstdint>
#include <memory>

namespace sorvane {

class SampleBuffer {
 public:
  static constexpr uint32_t kGuardFrames = 5;
  // 3,600 seconds at 44,100 Hz; larger buffers are not allocated.
  static constexpr uint32_t kMaxFrames = 158760000;

  SampleBuffer() = default;
  // Owning buffer of min(channels, 2) zeroed channels. When frames exceeds
  // kMaxFrames (or allocation fails) allocated() is false and both channel
  // pointers are null.
  SampleBuffer(int channels, uint32_t frames);
  // Wrapping block: `right` may be null for a mono block. The arrays must
  // hold `frames` floats and outlive the buffer.
  SampleBuffer(float* left, float* right, uint32_t frames);

  SampleBuffer(const SampleBuffer&) = delete;
  SampleBuffer& operator=(const SampleBuffer&) = delete;
  SampleBuffer(SampleBuffer&& other) noexcept;
  SampleBuffer& operator=(SampleBuffer&& other) noexcept;
  ~SampleBuffer() = default;

  float* channel(int c) noexcept { return c >= 0 && c < 2 ? data_[c] : nullptr; }
  const float* channel(int c) const noexcept { return c >= 0 && c < 2 ? data_[c] : nullptr; }
  uint32_t frames() const noexcept { return frames_; }
  int channels() const noexcept { return channels_; }
  bool allocated() const noexcept { return allocated_; }
  // Zeroes `count` frames of every channel from `start`.  [any, no allocation]
  void clear(uint32_t start, uint32_t count) noexcept;

 private:
  float* data_[2] = {nullptr, nullptr};
  std::unique_ptr<float[]> owned_[2];
  uint32_t frames_ = 0;
  int channels_ = 0;
  bool allocated_ = false;
};

}  // namespace sorvane
