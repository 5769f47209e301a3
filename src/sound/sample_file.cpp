#include "sound/sample_file.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

namespace sorvane {

namespace {

std::string extensionOf(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  size_t dot = p.find_last_of('.');
  if (dot == std::string::npos) return std::string();
  std::string ext = p.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Little-endian readers that leave `v` unchanged past the end of the bytes.
template <typename T>
void getLE(const uint8_t* data, size_t size, size_t offset, T& v) {
  if (offset + sizeof(T) > size) return;
  uint64_t x = 0;
  for (size_t i = 0; i < sizeof(T); ++i) x |= static_cast<uint64_t>(data[offset + i]) << (8 * i);
  v = static_cast<T>(x);
}

constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Converts interleaved integer or float samples into the buffer's channels.
void convert(const uint8_t* in, uint32_t frames, int fileChannels, int bits, bool isFloat,
             SampleBuffer& buf) {
  const int bytes = bits / 8;
  const int keep = buf.channels();
  for (uint32_t f = 0; f < frames; ++f) {
    const uint8_t* frame = in + static_cast<size_t>(f) * fileChannels * bytes;
    for (int c = 0; c < keep; ++c) {
      const uint8_t* s = frame + c * bytes;
      float v = 0.0f;
      if (bits == 16) {
        int16_t x = static_cast<int16_t>(s[0] | (s[1] << 8));
        v = static_cast<float>(x) * 3.0517578125e-05f;
      } else if (bits == 24) {
        int32_t x = static_cast<int32_t>((static_cast<uint32_t>(s[2]) << 24) |
                                         (static_cast<uint32_t>(s[1]) << 16) |
                                         (static_cast<uint32_t>(s[0]) << 8));
        v = static_cast<float>(x / 2147483647.0);
      } else if (bits == 32 && isFloat) {
        uint32_t x = s[0] | (s[1] << 8) | (s[2] << 16) | (static_cast<uint32_t>(s[3]) << 24);
        std::memcpy(&v, &x, sizeof v);
        if (!(v == v)) v = 0.0f;  // a NaN in a file must not poison the mix
      } else if (bits == 32) {
        int32_t x = static_cast<int32_t>(s[0] | (s[1] << 8) | (s[2] << 16) |
                                         (static_cast<uint32_t>(s[3]) << 24));
        v = static_cast<float>(x / 2147483647.0);
      } else {
        continue;  // other depths load as silence
      }
      buf.channel(c)[f] = v;
    }
  }
}

struct MemoryStream {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t memRead(void* ptr, size_t size, size_t n, void* src) {
  auto* m = static_cast<MemoryStream*>(src);
  if (size == 0) return 0;
  size_t want = size * n;
  size_t left = m->size - m->pos;
  size_t got = std::min(want, left) / size * size;
  std::memcpy(ptr, m->data + m->pos, got);
  m->pos += got;
  return got / size;
}

int memSeek(void* src, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemoryStream*>(src);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                                 : static_cast<ogg_int64_t>(m->size);
  ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}

long memTell(void* src) { return static_cast<long>(static_cast<MemoryStream*>(src)->pos); }

}  // namespace

bool SampleFile::fail(const std::string& why) {
  error_ = path_ + ": " + why;
  buffer_.reset();
  frameCount_ = 0;
  return false;
}

bool SampleFile::load(const std::string& path) {
  buffer_.reset();
  frameCount_ = 0;
  error_.clear();
  path_ = path;
  std::string ext = extensionOf(path);
  if (ext != "wav" && ext != "ogg") return false;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail("Could not load sample.");
  std::streamoff size = in.tellg();
  if (size < 0) return fail("Could not load sample.");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return loadFromMemory(bytes.data(), bytes.size(), ext, path);
}

bool SampleFile::loadFromMemory(const uint8_t* data, size_t size, const std::string& extension,
                                const std::string& path) {
  buffer_.reset();
  frameCount_ = 0;
  error_.clear();
  path_ = path;
  if (extension == "wav") return readWav(data, size);
  if (extension == "ogg") return readOgg(data, size);
  return false;
}

bool SampleFile::readWav(const uint8_t* data, size_t size) {
  channelCount_ = 1;
  sampleRate_ = 44100;
  bitsPerSample_ = 0;
  getLE(data, size, 4, riffSize_);
  getLE(data, size, 16, formatChunkSize_);
  getLE(data, size, 20, audioFormat_);
  getLE(data, size, 22, channelCount_);
  getLE(data, size, 24, sampleRate_);
  getLE(data, size, 28, byteRate_);
  getLE(data, size, 32, blockAlign_);
  getLE(data, size, 34, bitsPerSample_);
  uint16_t format = audioFormat_;
  if (format == kFormatExtensible && formatChunkSize_ >= 40) getLE(data, size, 44, format);

  // Byte-wise search for the data tag, as files with extra chunks need.
  size_t tag = 36;
  bool found = false;
  for (; size > 36 && tag + 4 <= size; ++tag) {
    if (std::memcmp(data + tag, "data", 4) == 0) {
      found = true;
      break;
    }
  }
  if (!found || tag + 8 > size) return fail("no \"data\" chunk");
  if (channelCount_ <= 0) return fail("the channel count is 0");
  if (bitsPerSample_ <= 0) return fail("the bits per sample are 0");
  if (bitsPerSample_ < 8) return fail("unsupported bits per sample: " + std::to_string(bitsPerSample_));
  uint32_t declared = 0;
  getLE(data, size, tag + 4, declared);
  dataOffset_ = static_cast<int32_t>(tag + 8);
  // A size past the end of the file reads only the bytes present.
  size_t present = std::min<size_t>(declared, size - (tag + 8));
  dataSize_ = static_cast<int32_t>(present);
  size_t frameBytes = static_cast<size_t>(bitsPerSample_ / 8) * static_cast<size_t>(channelCount_);
  size_t frames = present / frameBytes;
  if (frames > SampleBuffer::kMaxFrames) return fail("longer than 3,600 seconds at 44,100 Hz");
  buffer_ = std::make_unique<SampleBuffer>(channelCount_, static_cast<uint32_t>(frames));
  if (!buffer_->allocated()) return fail("out of memory");
  frameCount_ = static_cast<int32_t>(frames);
  bool isFloat = format == kFormatFloat;
  convert(data + tag + 8, static_cast<uint32_t>(frames), channelCount_, bitsPerSample_, isFloat,
          *buffer_);
  return true;
}

bool SampleFile::readOgg(const uint8_t* data, size_t size) {
  MemoryStream stream{data, size, 0};
  ov_callbacks callbacks{memRead, memSeek, nullptr, memTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) != 0) {
    return fail("not an Ogg Vorbis file");
  }
  vorbis_info* info = ov_info(&vf, -1);
  int channels = info ? info->channels : 0;
  long rate = info ? info->rate : 0;
  std::vector<int16_t> pcm;
  char chunk[8192];
  int section = 0;
  bool broken = false;
  for (;;) {
    long got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) {
      if (got == OV_HOLE) continue;
      broken = true;
      break;
    }
    vorbis_info* now = ov_info(&vf, section);
    if (!now || now->channels != channels) {
      broken = true;  // chained streams with other channel counts are not supported
      break;
    }
    size_t n = static_cast<size_t>(got) / 2;
    size_t old = pcm.size();
    pcm.resize(old + n);
    std::memcpy(pcm.data() + old, chunk, n * 2);
  }
  ov_clear(&vf);
  if (channels <= 0 || rate <= 0) return fail("Ogg Vorbis stream without channels or rate");
  size_t frames = pcm.size() / static_cast<size_t>(channels);
  if (frames < 1) return fail(broken ? "broken Ogg Vorbis data" : "no samples");
  if (frames > SampleBuffer::kMaxFrames) return fail("longer than 3,600 seconds at 44,100 Hz");
  channelCount_ = static_cast<int16_t>(std::min(channels, 32767));
  sampleRate_ = static_cast<int32_t>(rate);  // the file's own rate, so it plays in tune
  bitsPerSample_ = 16;
  buffer_ = std::make_unique<SampleBuffer>(channels, static_cast<uint32_t>(frames));
  if (!buffer_->allocated()) return fail("out of memory");
  frameCount_ = static_cast<int32_t>(frames);
  for (int c = 0; c < buffer_->channels(); ++c) {
    float* out = buffer_->channel(c);
    for (size_t f = 0; f < frames; ++f) {
      out[f] = static_cast<float>(pcm[f * static_cast<size_t>(channels) + c]) * 3.0517578125e-05f;
    }
  }
  return true;
}

}  // namespace sorvane
