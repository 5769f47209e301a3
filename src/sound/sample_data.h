#pragma once
// SampleData: the decoded audio of one sample file, up to two channels, kept
// in the narrowest form that loses nothing: 16-bit integers for sources of 16
// bits or less (8- and 16-bit PCM, Ogg Vorbis), 32-bit floats otherwise. An
// int16 value v means v x 2^-15, exactly the float the reader would have
// stored, so both forms play the same; int16 halves the resident bytes.
//
// Each channel holds frames + kGuardFrames values; the guard frames are 0 so
// an interpolating reader may look one frame past the end without a bounds
// test. Written once by SampleFile on the loading thread, then only read
// (voices on the audio thread); not thread-safe by itself.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sorvane {

enum class SampleFormat : uint8_t { int16, float32 };

class SampleData {
 public:
  static constexpr uint32_t kGuardFrames = 5;
  // 3,600 seconds at 44,100 Hz; larger buffers are not allocated.
  static constexpr uint32_t kMaxFrames = 158760000;
  // 2^-15: the value of one int16 step.
  static constexpr float kInt16Scale = 1.0f / 32768.0f;

  // min(channels, 2) zeroed channels. When frames exceeds kMaxFrames (or
  // allocation fails) allocated() is false and every channel pointer is null.
  SampleData(SampleFormat format, int channels, uint32_t frames);
  SampleData(const SampleData&) = delete;
  SampleData& operator=(const SampleData&) = delete;

  SampleFormat format() const noexcept { return format_; }
  // Channel c as T (int16_t or float); null when c is out of range or the
  // data is stored in the other form.
  template <typename T>
  const T* channel(int c) const noexcept;
  template <typename T>
  T* channel(int c) noexcept {
    return const_cast<T*>(static_cast<const SampleData*>(this)->channel<T>(c));
  }
  // Value of frame `i` (guard frames included) as a float; 0 outside. For
  // tools and tests, not for a render loop.
  float value(int c, uint32_t i) const noexcept;

  uint32_t frames() const noexcept { return frames_; }
  int channels() const noexcept { return channels_; }
  bool allocated() const noexcept { return allocated_; }
  // Bytes the channel arrays hold, guard frames included.
  size_t bytes() const noexcept;

 private:
  std::unique_ptr<int16_t[]> ints_[2];
  std::unique_ptr<float[]> floats_[2];
  uint32_t frames_ = 0;
  int channels_ = 0;
  SampleFormat format_;
  bool allocated_ = false;
};

template <>
inline const int16_t* SampleData::channel<int16_t>(int c) const noexcept {
  return c >= 0 && c < 2 ? ints_[c].get() : nullptr;
}
template <>
inline const float* SampleData::channel<float>(int c) const noexcept {
  return c >= 0 && c < 2 ? floats_[c].get() : nullptr;
}

}  // namespace sorvane
