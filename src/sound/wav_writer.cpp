#include "sound/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace sorvane {

namespace {
void put(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 44-byte canonical header.
void header(uint8_t* h, int channels, int rate, WavEncoding enc, uint64_t dataBytes) {
  const uint32_t bytesPerSample = enc == WavEncoding::pcm16 ? 2 : 4;
  const auto data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFFull - 36));
  std::memcpy(h, "RIFF", 4);
  put(h + 4, 36 + data, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put(h + 16, 16, 4);
  put(h + 20, enc == WavEncoding::pcm16 ? 1 : 3, 2);
  put(h + 22, static_cast<uint32_t>(channels), 2);
  put(h + 24, static_cast<uint32_t>(rate), 4);
  put(h + 28, static_cast<uint32_t>(rate * channels) * bytesPerSample, 4);
  put(h + 32, static_cast<uint32_t>(channels) * bytesPerSample, 2);
  put(h + 34, bytesPerSample * 8, 2);
  std::memcpy(h + 36, "data", 4);
  put(h + 40, data, 4);
}
}  // namespace

WavFileWriter::~WavFileWriter() {
  if (file_) std::fclose(file_);
}

bool WavFileWriter::fail(const std::string& why) {
  if (error_.empty()) error_ = path_ + ": " + why;
  return false;
}

bool WavFileWriter::open(const std::string& path, int channels, int sampleRate, WavEncoding encoding) {
  path_ = path;
  encoding_ = encoding;
  dataBytes_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return fail(std::string("cannot write (") + std::strerror(errno) + ")");
  uint8_t h[44];
  header(h, channels, sampleRate, encoding, 0);
  // The sizes are fixed by close().
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) return fail(std::strerror(errno));
  return true;
}

bool WavFileWriter::write(const float* in, size_t count) {
  if (!file_) return false;
  const size_t bytes = encoding_ == WavEncoding::pcm16 ? 2 : 4;
  if (dataBytes_ + count * bytes > 0xFFFFFFFFull - 36) return fail("too long for a WAV file");
  scratch_.resize(count * bytes);
  uint8_t* p = scratch_.data();
  for (size_t i = 0; i < count; ++i) {
    float s = in[i];
    if (encoding_ == WavEncoding::pcm16) {
      float c = std::isfinite(s) ? std::max(-1.0f, std::min(1.0f, s)) : 0.0f;
      // Rounded half away from zero, as lround does, without its library call
      // (the conversion is most of the time an offline render spends here).
      const double v = c * 32767.0f;
      put(p + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(v + (v >= 0.0 ? 0.5 : -0.5))), 2);
    } else {
      uint32_t bits;
      std::memcpy(&bits, &s, 4);
      put(p + 4 * i, bits, 4);
    }
  }
  if (std::fwrite(p, 1, scratch_.size(), file_) != scratch_.size()) return fail(std::strerror(errno));
  dataBytes_ += scratch_.size();
  return true;
}

bool WavFileWriter::close() {
  if (!file_) return error_.empty();
  bool ok = error_.empty();
  uint8_t sizes[4];
  put(sizes, static_cast<uint32_t>(36 + dataBytes_), 4);
  if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(sizes, 1, 4, file_) != 4) ok = fail(std::strerror(errno));
  put(sizes, static_cast<uint32_t>(dataBytes_), 4);
  if (std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(sizes, 1, 4, file_) != 4) ok = fail(std::strerror(errno));
  if (std::fclose(file_) != 0) ok = fail(std::strerror(errno));
  file_ = nullptr;
  return ok;
}

bool writeWavFile(const std::string& path, const std::vector<float>& samples, int channels, int sampleRate,
                  WavEncoding encoding, std::string& error) {
  WavFileWriter w;
  bool ok = w.open(path, channels, sampleRate, encoding) && w.write(samples.data(), samples.size());
  ok = w.close() && ok;
  if (!ok) error = w.error();
  return ok;
}

}  // namespace sorvane
