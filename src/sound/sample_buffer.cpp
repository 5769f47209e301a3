/*
 * Zeroes a frame range in every present channel, clipping the range to the block and skipping null
 * channels.
 */
#include "sound/sample_buffer.h"

#include <algorithm>
#include <cstring>

namespace sorvane {

void SampleBuffer::clear(uint32_t start, uint32_t count) noexcept {
  if (start >= frames_) return;
  count = std::min(count, frames_ - start);
  for (int c = 0; c < 2; ++c) {
    if (data_[c]) std::memset(data_[c] + start, 0, count * sizeof(float));
  }
}

}  // namespace sorvane
