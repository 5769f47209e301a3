#pragma once
// Small fixtures for the sampler tests: WAV bytes built in memory and a
// scratch folder for SFZ files with their samples.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace sorvane::testing_util {

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// The 16 bytes of a plain "fmt " chunk.
inline std::vector<uint8_t> fmtChunk(int channels, int rate, int bits, uint16_t format = 1) {
  std::vector<uint8_t> f;
  put16(f, format);
  put16(f, static_cast<uint32_t>(channels));
  put32(f, static_cast<uint32_t>(rate));
  // 64-bit: hostile headers (65,535 channels at 44.1 kHz) overflow an int.
  const int64_t blockAlign = int64_t{channels} * bits / 8;
  put32(f, static_cast<uint32_t>(blockAlign * rate));
  put16(f, static_cast<uint32_t>(blockAlign));
  put16(f, static_cast<uint32_t>(bits));
  return f;
}

// A canonical header ("RIFF", "fmt " of 16 bytes) followed by `extra`
// chunk bytes and then the data chunk holding `data` with `declaredSize`
// (or data.size() when negative).
inline std::vector<uint8_t> wavBytes(int channels, int rate, int bits, const std::vector<uint8_t>& data,
                                     uint16_t format = 1, const std::vector<uint8_t>& extra = {},
                                     int64_t declaredSize = -1) {
  std::vector<uint8_t> b;
  putTag(b, "RIFF");
  put32(b, static_cast<uint32_t>(36 + extra.size() + data.size()));
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  const std::vector<uint8_t> fmt = fmtChunk(channels, rate, bits, format);
  b.insert(b.end(), fmt.begin(), fmt.end());
  b.insert(b.end(), extra.begin(), extra.end());
  putTag(b, "data");
  put32(b, static_cast<uint32_t>(declaredSize < 0 ? static_cast<int64_t>(data.size()) : declaredSize));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline std::vector<uint8_t> pcm16(const std::vector<float>& interleaved) {
  std::vector<uint8_t> d;
  for (float f : interleaved) {
    long v = std::lround(std::fmax(-1.0f, std::fmin(1.0f, f)) * 32767.0f);
    put16(d, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF);
  }
  return d;
}

// The values pcm16 stores, written as 32-bit float data (v x 2^-15): a file
// that loads as float storage holding exactly the 16-bit file's values.
inline std::vector<uint8_t> float32Of16(const std::vector<float>& interleaved) {
  std::vector<uint8_t> d;
  for (float f : interleaved) {
    float v = static_cast<float>(std::lround(std::fmax(-1.0f, std::fmin(1.0f, f)) * 32767.0f)) / 32768.0f;
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put32(d, u);
  }
  return d;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}
inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A sine of `hz` at `rate`, `seconds` long, mono 16-bit (or the same values
// as 32-bit float data).
inline std::vector<uint8_t> sineWav(double hz, int rate, double seconds, float amp = 0.5f, bool asFloat = false) {
  std::vector<float> s(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i) s[i] = amp * static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
  return asFloat ? wavBytes(1, rate, 32, float32Of16(s), 3) : wavBytes(1, rate, 16, pcm16(s));
}

// A fresh scratch folder under the test temp dir.
inline std::string scratchDir(const std::string& name) {
  std::string base = ::testing::TempDir() + "sorvane_" + name + "_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

// Frequency from rising zero crossings, with linear interpolation between
// samples; skips `skip` frames at the start.
inline double measureHz(const std::vector<float>& x, double rate, size_t skip = 0) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = skip + 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      else ++crossings;
      last = t;
    }
  }
  return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

}  // namespace sorvane::testing_util
