#pragma once
// SampleFile: reads one sample file whole into SampleData. Chosen by the
// extension (case-insensitive): "wav", "flac", "aif" and "aiff" through
// libsndfile, "ogg" through libvorbisfile. Runs on the thread that loads an
// instrument, never in the audio callback.
//
// libsndfile walks the container itself (RIFF chunks in any order, odd sizes
// with their pad byte, WAVE_FORMAT_EXTENSIBLE, FLAC frames, AIFF chunks), so
// this file only converts the values. 8- and 16-bit PCM and Ogg Vorbis (which
// libvorbisfile decodes to 16-bit words) are kept as int16 (8 bits, unsigned
// centred at 128, become v x 256), which reads as 16 bits x 2^-15, 8 bits x
// 2^-7, as the canonical reader converted them. The rest is kept as float:
// 24 and 32 bits (the value in the top bits of an int32) / 2147483647.0 in
// double precision; float samples as they are, NaN and +-Inf read as 0.
// A sample rate or channel count of 0 fails the load with a message naming
// the file; so does a path that is not a regular file (a folder, a FIFO, a
// device). The file's loop points are not read.

#include <cstdint>
#include <memory>
#include <string>

#include "sound/sample_data.h"

struct sf_private_tag;

namespace sorvane {

class SampleFile {
 public:
  SampleFile() = default;

  // Frees any earlier buffer, then reads `path`. True when samples were read.
  // On failure error() names the file and the reason ("" for an unknown
  // extension, which is refused silently).
  bool load(const std::string& path);
  // Same, from bytes in memory; `extension` is the lower-case extension as
  // load() would take it. `path` is only used in messages.
  bool loadFromMemory(const uint8_t* data, size_t size, const std::string& extension,
                      const std::string& path);

  // Extensions this reader accepts (lower case, without the dot).
  static bool readsExtension(const std::string& extension);

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  const SampleData* buffer() const { return buffer_.get(); }
  int frameCount() const { return frameCount_; }
  int sampleRate() const { return sampleRate_; }
  int channelCount() const { return channelCount_; }
  // Bits of one stored sample; 0 for compressed formats without a fixed depth.
  int bitsPerSample() const { return bitsPerSample_; }
  uint32_t loopStart() const { return loopStart_; }
  uint32_t loopEnd() const { return loopEnd_; }

 private:
  bool readSndfile(sf_private_tag* file, int channels, int64_t frames, int rate, int format);
  bool readOgg(const uint8_t* data, size_t size);
  bool fail(const std::string& why);
  bool failOpen();  // libsndfile refused the file
  void reset(const std::string& path);

  std::string path_;
  std::string error_;
  int32_t channelCount_ = 1;
  int32_t sampleRate_ = 44100;
  int32_t bitsPerSample_ = 0;
  uint32_t loopStart_ = 0;  // no chunk of the file sets the loop points
  uint32_t loopEnd_ = 0;
  std::unique_ptr<SampleData> buffer_;
  int32_t frameCount_ = 0;
};

}  // namespace sorvane
