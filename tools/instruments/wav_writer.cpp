/*
 * Writes a mono 16-bit PCM WAV: RIFF header, fmt chunk, samples, then an optional smpl chunk with
 * one forward loop.
 */
#include "wav_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace sorvane::tools {

namespace {
void put32(std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); }
void put16(std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); }
}  // namespace

bool writeMonoWav(const std::string& path, const std::vector<float>& samples, int rate,
                  uint32_t loopStart, uint32_t loopEnd) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  // The smpl chunk is 36 bytes of header plus 24 for its one loop, and is written only when
  // loopEnd is nonzero.
  const uint32_t smplBytes = loopEnd > 0 ? 36 + 24 : 0;
  f.write("RIFF", 4);
  // RIFF size counts "WAVE", the 24-byte fmt chunk, the data chunk header and bytes, and the smpl
  // chunk with its header: 1000 samples without a loop give 2036.
  put32(f, 4 + 24 + 8 + dataBytes + (smplBytes ? 8 + smplBytes : 0));
  f.write("WAVEfmt ", 8);
  put32(f, 16);
  put16(f, 1);
  put16(f, 1);
  put32(f, static_cast<uint32_t>(rate));
  put32(f, static_cast<uint32_t>(rate) * 2);
  put16(f, 2);
  put16(f, 16);
  f.write("data", 4);
  put32(f, dataBytes);
  for (float s : samples) {
    // Clamping before scaling keeps -1..1 within int16; -1 becomes -32767.
    auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    put16(f, static_cast<uint16_t>(v));
  }
  if (smplBytes) {
    f.write("smpl", 4);
    put32(f, smplBytes);
    for (int i = 0; i < 7; ++i) put32(f, 0);  // manufacturer .. SMPTE offset
    put32(f, 1);                               // one loop
    put32(f, 0);                               // sampler data
    put32(f, 0);                               // cue id
    put32(f, 0);                               // forward loop
    put32(f, loopStart);
    put32(f, loopEnd);
    put32(f, 0);
    put32(f, 0);
  }
  return static_cast<bool>(f);
}

}  // namespace sorvane::tools
