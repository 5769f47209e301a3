#include "sound/wav_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace sorvane {

namespace {
void put16(std::vector<char>& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::vector<char>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void tag(std::vector<char>& b, const char* t) { b.insert(b.end(), t, t + 4); }
}  // namespace

bool writeWavFile(const std::string& path, const std::vector<float>& samples, int channels,
                  int sampleRate, WavEncoding encoding, std::string& error) {
  const uint32_t bytesPerSample = encoding == WavEncoding::pcm16 ? 2 : 4;
  const uint64_t dataBytes = samples.size() * bytesPerSample;
  if (dataBytes > 0xFFFFFFFFull - 44) {
    error = path + ": too long for a WAV file";
    return false;
  }
  std::vector<char> b;
  b.reserve(44 + dataBytes);
  tag(b, "RIFF");
  put32(b, static_cast<uint32_t>(36 + dataBytes));
  tag(b, "WAVE");
  tag(b, "fmt ");
  put32(b, 16);
  put16(b, encoding == WavEncoding::pcm16 ? 1 : 3);
  put16(b, static_cast<uint32_t>(channels));
  put32(b, static_cast<uint32_t>(sampleRate));
  put32(b, static_cast<uint32_t>(sampleRate * channels) * bytesPerSample);
  put16(b, static_cast<uint32_t>(channels) * bytesPerSample);
  put16(b, bytesPerSample * 8);
  tag(b, "data");
  put32(b, static_cast<uint32_t>(dataBytes));
  for (float s : samples) {
    if (encoding == WavEncoding::pcm16) {
      float c = std::isfinite(s) ? std::fmax(-1.0f, std::fmin(1.0f, s)) : 0.0f;
      put16(b, static_cast<uint32_t>(static_cast<int16_t>(std::lround(c * 32767.0f))) & 0xFFFF);
    } else {
      uint32_t bits;
      std::memcpy(&bits, &s, 4);
      put32(b, bits);
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(b.data(), static_cast<std::streamsize>(b.size()));
  if (!out) {
    error = path + ": cannot write (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace sorvane
