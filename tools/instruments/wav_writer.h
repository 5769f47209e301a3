#pragma once
// Writes mono 16-bit PCM WAV files for the generated sounds, with an optional
// "smpl" chunk for a loop.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane::tools {

// `samples` are -1..1 and are clipped. loopEnd 0 means no loop chunk.
bool writeMonoWav(const std::string& path, const std::vector<float>& samples, int rate,
                  uint32_t loopStart = 0, uint32_t loopEnd = 0);

}  // namespace sorvane::tools
