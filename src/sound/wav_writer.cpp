#include "sound/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvane {

namespace {
void put(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One sample as 16-bit PCM: clamped to full scale, a non-finite one silent,
// rounded half away from zero as lround rounds.
int16_t pcm16(float s) {
  const float c = std::isfinite(s) ? std::max(-1.0f, std::min(1.0f, s)) : 0.0f;
  const double v = c * 32767.0f;
  return static_cast<int16_t>(v + (v >= 0.0 ? 0.5 : -0.5));
}

// pcm16() of `count` samples into little-endian bytes at `p`. The vector
// form rounds as pcm16() does: truncate, then step away from zero when the
// dropped fraction (exact in float below 2^23) is at least one half.
void toPcm16(const float* in, size_t count, uint8_t* p) {
  size_t i = 0;
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 largest = _mm_set1_ps(3.40282347e38f), one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
  const __m128 full = _mm_set1_ps(32767.0f), half = _mm_set1_ps(0.5f), minusHalf = _mm_set1_ps(-0.5f);
  auto four = [&](const float* at) {
    const __m128 s = _mm_loadu_ps(at);
    const __m128 finite = _mm_cmple_ps(_mm_and_ps(s, absMask), largest);
    // maxps with a NaN first gives -1; the finite mask then makes it 0.
    const __m128 c = _mm_and_ps(_mm_min_ps(_mm_max_ps(s, minusOne), one), finite);
    const __m128 v = _mm_mul_ps(c, full);
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128 dropped = _mm_sub_ps(v, _mm_cvtepi32_ps(t));
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(dropped, half));
    const __m128i down = _mm_castps_si128(_mm_cmple_ps(dropped, minusHalf));
    return _mm_add_epi32(_mm_sub_epi32(t, up), down);  // the masks are -1
  };
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i), _mm_packs_epi32(four(in + i), four(in + i + 4)));
#endif
  for (; i < count; ++i) put(p + 2 * i, static_cast<uint16_t>(pcm16(in[i])), 2);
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
  // A render writes about 190 kB per second of audio: a larger buffer than
  // stdio's page saves most of the write calls.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 18);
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
  if (encoding_ == WavEncoding::pcm16) {
    toPcm16(in, count, p);
  } else {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, in, 4 * count);
#else
    for (size_t i = 0; i < count; ++i) {
      uint32_t bits;
      std::memcpy(&bits, in + i, 4);
      put(p + 4 * i, bits, 4);
    }
#endif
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
