#pragma once
// SampleFile: reads one WAV or Ogg Vorbis file whole into a SampleBuffer of
// float samples. Chosen by the extension (case-insensitive "wav" / "ogg").
// Runs on the thread that loads an instrument, never in the audio callback.
//
// WAV: our own reader of the canonical header (fields at fixed offsets) with
// a byte-wise search for the "data" tag from offset 36. 16-, 24- and 32-bit
// integer samples are converted; 32-bit float (format 3) is read as float;
// other depths load as silence of the right length. A data size past the end
// of the file reads only the bytes present. No "data" tag, zero bits per
// sample or zero channels fail the load with a message naming the file.
// Ogg Vorbis: decoded with libvorbisfile; the file's own sample rate is kept.

#include <cstdint>
#include <memory>
#include <string>

#include "sound/sample_buffer.h"

namespace sorvane {

class SampleFile {
 public:
  SampleFile() = default;

  // Frees any earlier buffer, then reads `path`. True when samples were read.
  // On failure error() names the file and the reason ("" for an unknown
  // extension, which is refused silently).
  bool load(const std::string& path);
  // Same, from bytes in memory; `extension` is "wav" or "ogg" (lower case).
  // `path` is only used in messages.
  bool loadFromMemory(const uint8_t* data, size_t size, const std::string& extension,
                      const std::string& path);

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  const SampleBuffer* buffer() const { return buffer_.get(); }
  int frameCount() const { return frameCount_; }
  int sampleRate() const { return sampleRate_; }
  int channelCount() const { return channelCount_; }
  int bitsPerSample() const { return bitsPerSample_; }
  uint16_t audioFormat() const { return audioFormat_; }
  uint32_t loopStart() const { return loopStart_; }
  uint32_t loopEnd() const { return loopEnd_; }

 private:
  bool readWav(const uint8_t* data, size_t size);
  bool readOgg(const uint8_t* data, size_t size);
  bool fail(const std::string& why);

  std::string path_;
  std::string error_;
  uint32_t riffSize_ = 0;
  uint32_t formatChunkSize_ = 0;
  uint16_t audioFormat_ = 0;
  int16_t channelCount_ = 1;
  int32_t sampleRate_ = 44100;
  uint32_t byteRate_ = 0;
  uint16_t blockAlign_ = 0;
  int16_t bitsPerSample_ = 0;
  int32_t dataSize_ = 0;
  int32_t dataOffset_ = 0;
  uint32_t loopStart_ = 0;  // no chunk of the file sets the loop points
  uint32_t loopEnd_ = 0;
  std::unique_ptr<SampleBuffer> buffer_;
  int32_t frameCount_ = 0;
};

}  // namespace sorvane
