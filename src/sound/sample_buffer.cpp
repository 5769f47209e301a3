#include "sound/sample_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sorvane {

SampleBuffer::SampleBuffer(int channels, uint32_t frames) : frames_(frames) {
  channels_ = std::clamp(channels, 0, 2);
  if (frames > kMaxFrames) {
    channels_ = 0;
    frames_ = 0;
    return;
  }
  size_t n = static_cast<size_t>(frames) + kGuardFrames;
  for (int c = 0; c < channels_; ++c) {
    owned_[c].reset(new (std::nothrow) float[n]());
    if (!owned_[c]) {
      owned_[0].reset();
      owned_[1].reset();
      data_[0] = data_[1] = nullptr;
      channels_ = 0;
      frames_ = 0;
      return;
    }
    data_[c] = owned_[c].get();
  }
  allocated_ = true;
}

SampleBuffer::SampleBuffer(float* left, float* right, uint32_t frames)
    : frames_(frames), channels_(right ? 2 : 1), allocated_(left != nullptr) {
  data_[0] = left;
  data_[1] = right;
}

SampleBuffer::SampleBuffer(SampleBuffer&& other) noexcept { *this = std::move(other); }

SampleBuffer& SampleBuffer::operator=(SampleBuffer&& other) noexcept {
  for (int c = 0; c < 2; ++c) {
    data_[c] = other.data_[c];
    owned_[c] = std::move(other.owned_[c]);
    other.data_[c] = nullptr;
  }
  frames_ = other.frames_;
  channels_ = other.channels_;
  allocated_ = other.allocated_;
  other.frames_ = 0;
  other.channels_ = 0;
  other.allocated_ = false;
  return *this;
}

void SampleBuffer::clear(uint32_t start, uint32_t count) noexcept {
  if (start >= frames_) return;
  count = std::min(count, frames_ - start);
  for (int c = 0; c < 2; ++c) {
    if (data_[c]) std::memset(data_[c] + start, 0, count * sizeof(float));
  }
}

}  // namespace sorvane
