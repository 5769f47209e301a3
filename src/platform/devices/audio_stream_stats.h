#pragma once
// What both output back-ends count about their callbacks, and the one render
// step they share: zero the block, let the renderer fill it, time it.
// Threads: renderCounted is [audio]; the counters are read on [main].

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/audio_device.h"

namespace sorvane {

struct AudioStreamStats {
  AudioRenderer* renderer = nullptr;
  int channels = 2;
  int64_t blockNanos = 0;  // set before the stream starts: one block at the stream's rate
  // Totals over every stream of the device.
  std::atomic<uint64_t> callbacks{0};
  std::atomic<uint64_t> late{0};        // renders that took longer than their block
  std::atomic<uint64_t> underflows{0};  // blocks the back-end says came too late (xruns)
  std::atomic<int64_t> worstRenderNanos{0};
};

// Renders one interleaved block of `frames` frames into `block`.  [audio]
inline void renderCounted(AudioStreamStats& stats, float* block, unsigned frames) noexcept {
  // Two clock reads and relaxed counters: cheap enough to keep on in every run.
  const auto start = std::chrono::steady_clock::now();
  std::memset(block, 0, sizeof(float) * frames * static_cast<unsigned>(stats.channels));
  stats.renderer->audioOut(block, static_cast<int>(frames), stats.channels);
  const int64_t took =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  if (took > stats.blockNanos) stats.late.fetch_add(1, std::memory_order_relaxed);
  if (took > stats.worstRenderNanos.load(std::memory_order_relaxed))
    stats.worstRenderNanos.store(took, std::memory_order_relaxed);
  stats.callbacks.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace sorvane
