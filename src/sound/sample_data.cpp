/*
 * Allocates the zeroed channel arrays, including their guard frames, and reads single values and
 * byte counts back for tools.
 */
#include "sound/sample_data.h"

#include <algorithm>
#include <new>

namespace sorvane {

SampleData::SampleData(SampleFormat format, int channels, uint32_t frames)
    : frames_(frames), channels_(std::clamp(channels, 0, 2)), format_(format) {
  // A length above the limit leaves an empty, unallocated object instead of throwing.
  if (frames > kMaxFrames) {
    channels_ = 0;
    frames_ = 0;
    return;
  }
  const size_t n = static_cast<size_t>(frames) + kGuardFrames;
  for (int c = 0; c < channels_; ++c) {
    // The () value-initializes, so the guard frames start at 0; nothrow turns an allocation
    // failure into a null pointer.
    if (format == SampleFormat::int16) ints_[c].reset(new (std::nothrow) int16_t[n]());
    else floats_[c].reset(new (std::nothrow) float[n]());
    // Only one pointer is set per format, so both null means this allocation failed; channels
    // allocated earlier are freed too.
    if (!ints_[c] && !floats_[c]) {
      for (int k = 0; k < 2; ++k) {
        ints_[k].reset();
        floats_[k].reset();
      }
      channels_ = 0;
      frames_ = 0;
      return;
    }
  }
  allocated_ = true;
}

float SampleData::value(int c, uint32_t i) const noexcept {
  if (i >= frames_ + kGuardFrames) return 0.0f;
  if (const int16_t* d = channel<int16_t>(c)) return static_cast<float>(d[i]) * kInt16Scale;
  if (const float* d = channel<float>(c)) return d[i];
  return 0.0f;
}

size_t SampleData::bytes() const noexcept {
  if (!allocated_) return 0;
  // Two channels of 1,000 int16 frames hold 2 x 1,005 x 2 = 4,020 bytes.
  const size_t each = format_ == SampleFormat::int16 ? sizeof(int16_t) : sizeof(float);
  return static_cast<size_t>(channels_) * (static_cast<size_t>(frames_) + kGuardFrames) * each;
}

}  // namespace sorvane
