/*
 * Reads a whole sample file into SampleData through one of two decoders, chosen by extension:
 * libvorbisfile for Ogg, libsndfile for the others. load() and loadFromMemory() both start with
 * reset() and refuse unknown extensions silently. They then pass an open libsndfile handle to
 * readSndfile() or the raw bytes to readOgg(); Ogg is always decoded from memory, so load() first
 * reads the whole file. One in-memory stream type and its callbacks serve the virtual I/O of both
 * libraries. Every failure goes through fail(), which drops the buffer and sets error() with the
 * path in front.
 */
#include "sound/sample_file.h"

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <vector>

namespace sorvane {

namespace {

// Lower-cased text after the last dot, or "" when there is none; "Piano.WAV" gives "wav".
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

// libsndfile hands integer samples over left-justified in an int32: the top
// 16 bits are an 8- or 16-bit sample as int16 (8 bits as v x 256).
int16_t narrowInt(int32_t x) { return static_cast<int16_t>(x >> 16); }
// 24 and 32 bits, as the canonical reader converted them.
float wideInt(int32_t x) { return static_cast<float>(x / 2147483647.0); }

// Stored bits per sample of an integer or float format; 0 for the others.
int bitsOf(int format) {
  // Only the sub-format bits decide, because the container bits are masked off; a FLAC file and a
  // WAV file of 16-bit PCM both report 16.
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 32;
    case SF_FORMAT_DOUBLE: return 64;
    default: return 0;
  }
}

// The five PCM depths are read through sf_readf_int; every other sub-format is read through
// sf_readf_float.
bool isIntegerFormat(int format) {
  int sub = format & SF_FORMAT_SUBMASK;
  return sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16 ||
         sub == SF_FORMAT_PCM_24 || sub == SF_FORMAT_PCM_32;
}

// Ogg files are read into memory first; larger ones are not samples.
constexpr std::uintmax_t kMaxOggBytes = 1u << 30;

// Lets the unique_ptr close the libsndfile handle on every return path.
struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// A read-only cursor over bytes the caller owns; pos never passes size, because memSeek refuses
// targets beyond the end and memRead stops at it.
struct MemoryStream {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// fread-style read, used by libvorbisfile and, with size 1, by sfRead: it copies only whole items
// and returns their count. With size 4, n 3 and 10 bytes left, it copies 8 bytes and returns 2; at
// the end it returns 0.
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

// The offset counts from the start, the cursor or the end, as whence says. A target before 0 or
// past the last byte returns -1 and leaves pos unchanged; the end itself (to == size) is allowed.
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

// These adapt the same MemoryStream to libsndfile's virtual I/O; sfSeek reports the new position,
// or -1.
sf_count_t sfLength(void* src) { return static_cast<sf_count_t>(static_cast<MemoryStream*>(src)->size); }
sf_count_t sfSeek(sf_count_t offset, int whence, void* src) {
  return memSeek(src, offset, whence) == 0 ? static_cast<sf_count_t>(static_cast<MemoryStream*>(src)->pos) : -1;
}
sf_count_t sfRead(void* ptr, sf_count_t count, void* src) {
  return static_cast<sf_count_t>(memRead(ptr, 1, static_cast<size_t>(count), src));
}
// Files are opened for reading only, so nothing is ever written.
sf_count_t sfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t sfTell(void* src) { return static_cast<sf_count_t>(static_cast<MemoryStream*>(src)->pos); }

}  // namespace

// The match is exact, so callers must lower-case first; extensionOf() does this for load().
bool SampleFile::readsExtension(const std::string& e) {
  return e == "wav" || e == "flac" || e == "aif" || e == "aiff" || e == "ogg";
}

// Returns false so a caller can write return fail(...); the channel count, rate and bit depth keep
// whatever was set so far.
bool SampleFile::fail(const std::string& why) {
  error_ = path_ + ": " + why;
  buffer_.reset();
  frameCount_ = 0;
  return false;
}

// Restores the defaults every load starts from, so nothing from an earlier file survives a failed
// load.
void SampleFile::reset(const std::string& path) {
  buffer_.reset();
  frameCount_ = 0;
  error_.clear();
  path_ = path;
  channelCount_ = 1;
  sampleRate_ = 44100;
  bitsPerSample_ = 0;
}

bool SampleFile::load(const std::string& path) {
  reset(path);
  std::string ext = extensionOf(path);
  // An unknown extension returns false with error() still empty, since reset() cleared it.
  if (!readsExtension(ext)) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  // With an error_code, status() reports through ec instead of throwing; a failed query and a
  // missing file share one message.
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return fail("Could not load sample.");
  // A folder, a FIFO or a device would hang or never end; only files are samples.
  if (!fs::is_regular_file(status)) return fail("not a regular file");
  if (ext == "ogg") {
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return fail("Could not load sample.");
    if (size > kMaxOggBytes) return fail("larger than 1 GB");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("Could not load sample.");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // If fewer bytes came in than file_size() reported, the vector is cut to the bytes actually
    // read.
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return readOgg(bytes.data(), bytes.size());
  }
  SF_INFO info{};
  // sf_open fills info with the header's channels, frames, rate and format; a null handle means
  // libsndfile refused the file.
  SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return failOpen();
  return readSndfile(file.get(), info.channels, info.frames, info.samplerate, info.format);
}

bool SampleFile::failOpen() {
  // With a null handle, sf_strerror gives the error of the last failed open.
  std::string why = sf_strerror(nullptr);
  // libsndfile's wording when the header gives no rate or no channels.
  if (why.find("SF_INFO struct incomplete") != std::string::npos) return fail("the sample rate or the channel count is 0");
  return fail("not a readable sample: " + why);
}

bool SampleFile::loadFromMemory(const uint8_t* data, size_t size, const std::string& extension,
                                const std::string& path) {
  reset(path);
  if (!readsExtension(extension)) return false;
  if (extension == "ogg") return readOgg(data, size);
  MemoryStream stream{data, size, 0};
  SF_VIRTUAL_IO io{sfLength, sfSeek, sfRead, sfWrite, sfTell};
  SF_INFO info{};
  SndfileHandle file(sf_open_virtual(&io, SFM_READ, &info, &stream));
  if (!file) return failOpen();
  return readSndfile(file.get(), info.channels, info.frames, info.samplerate, info.format);
}

bool SampleFile::readSndfile(SNDFILE* file, int channels, int64_t frames, int rate, int format) {
  // Checked here so both paths share the checks, since the header fields come from either sf_open
  // or sf_open_virtual.
  if (channels <= 0) return fail("the channel count is 0");
  if (rate <= 0) return fail("the sample rate is 0");
  // A negative count from the header is taken as an empty file; the cap keeps the uint32_t cast
  // below in range.
  if (frames < 0) frames = 0;
  if (frames > static_cast<int64_t>(SampleData::kMaxFrames)) return fail("longer than 3,600 seconds at 44,100 Hz");
  channelCount_ = channels;
  sampleRate_ = rate;
  bitsPerSample_ = bitsOf(format);
  const bool integer = isIntegerFormat(format);
  // 8- and 16-bit PCM fit int16 exactly; 24- and 32-bit PCM and all float formats are stored as
  // float.
  const bool narrow = integer && bitsPerSample_ <= 16;  // kept as int16 without loss
  buffer_ = std::make_unique<SampleData>(narrow ? SampleFormat::int16 : SampleFormat::float32, channels,
                                         static_cast<uint32_t>(frames));
  if (!buffer_->allocated()) return fail("out of memory");

  // Read in pieces of about 64k values, whatever the channel count.
  const sf_count_t piece = std::max<sf_count_t>(1, 65536 / channels);
  // Only the vector that the chosen read call fills gets allocated.
  std::vector<int32_t> ints(integer ? static_cast<size_t>(piece) * channels : 0);
  std::vector<float> floats(integer ? 0 : static_cast<size_t>(piece) * channels);
  // The file may have more channels than the two SampleData keeps; the extra ones are read but
  // skipped.
  const int keep = buffer_->channels();
  sf_count_t done = 0;
  while (done < frames) {
    sf_count_t want = std::min<sf_count_t>(piece, frames - done);
    sf_count_t got = integer ? sf_readf_int(file, ints.data(), want) : sf_readf_float(file, floats.data(), want);
    // The rest of the buffer stays zeroed as allocated, and frameCount() reports only the frames
    // read.
    if (got <= 0) break;  // a short file keeps the frames read so far
    for (int c = 0; c < keep; ++c) {
      const size_t step = static_cast<size_t>(channels);
      if (narrow) {
        int16_t* out = buffer_->channel<int16_t>(c) + done;
        // Input is interleaved: frame f of channel c is at f x channels + c.
        for (sf_count_t f = 0; f < got; ++f) out[f] = narrowInt(ints[static_cast<size_t>(f) * step + c]);
        continue;
      }
      float* out = buffer_->channel<float>(c) + done;
      for (sf_count_t f = 0; f < got; ++f) {
        size_t at = static_cast<size_t>(f) * step + c;
        float v = integer ? wideInt(ints[at]) : floats[at];
        out[f] = std::isfinite(v) ? v : 0.0f;  // a NaN or Inf in a file must not poison the mix
      }
    }
    done += got;
  }
  // Fits int32 because done never passes kMaxFrames.
  frameCount_ = static_cast<int32_t>(done);
  return true;
}

bool SampleFile::readOgg(const uint8_t* data, size_t size) {
  MemoryStream stream{data, size, 0};
  // There is no close callback: the bytes belong to the caller, and ov_clear frees only the
  // decoder's state.
  ov_callbacks callbacks{memRead, memSeek, nullptr, memTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) != 0) {
    return fail("not an Ogg Vorbis file");
  }
  // Link -1 is the current link; every later chunk must keep its channel count.
  vorbis_info* info = ov_info(&vf, -1);
  int channels = info ? info->channels : 0;
  long rate = info ? info->rate : 0;
  std::vector<int16_t> pcm;
  char chunk[8192];
  int section = 0;
  bool broken = false;
  for (;;) {
    // Asks for little-endian, 16-bit, signed, interleaved words; section reports which link the
    // chunk came from.
    long got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) {
      // A hole in the data is skipped, and decoding goes on.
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
  // Cleared before the checks, so no return below leaves the decoder open.
  ov_clear(&vf);
  if (channels <= 0 || rate <= 0) return fail("Ogg Vorbis stream without channels or rate");
  // A trailing partial frame is dropped; data decoded before a broken point is kept as long as at
  // least one frame came through.
  size_t frames = pcm.size() / static_cast<size_t>(channels);
  if (frames < 1) return fail(broken ? "broken Ogg Vorbis data" : "no samples");
  if (frames > SampleData::kMaxFrames) return fail("longer than 3,600 seconds at 44,100 Hz");
  channelCount_ = channels;
  sampleRate_ = static_cast<int32_t>(rate);  // the file's own rate, so it plays in tune
  bitsPerSample_ = 16;
  buffer_ = std::make_unique<SampleData>(SampleFormat::int16, channels, static_cast<uint32_t>(frames));
  if (!buffer_->allocated()) return fail("out of memory");
  frameCount_ = static_cast<int32_t>(frames);
  // Deinterleaves into at most two channels and drops the rest, as readSndfile() does.
  for (int c = 0; c < buffer_->channels(); ++c) {
    int16_t* out = buffer_->channel<int16_t>(c);
    for (size_t f = 0; f < frames; ++f) out[f] = pcm[f * static_cast<size_t>(channels) + c];
  }
  return true;
}

}  // namespace sorvane
