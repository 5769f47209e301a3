#pragma once
// Writes interleaved float audio as a WAV file: 16-bit PCM (values clipped
// to -1..1, non-finite values as 0) or 32-bit float. Used by the offline
// renderer; any thread but never the audio callback (it does file I/O).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sorvane {

enum class WavEncoding { pcm16, float32 };

// Streams blocks into a file; the sizes in the header are written by close().
class WavFileWriter {
 public:
  WavFileWriter() = default;
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;
  ~WavFileWriter();

  // False with error() set ("PATH: reason") when the file cannot be created.
  bool open(const std::string& path, int channels, int sampleRate, WavEncoding encoding);
  // Appends `count` interleaved samples.
  bool write(const float* interleaved, size_t count);
  // Finishes the header and closes; false when anything failed to write.
  bool close();
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& why);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  WavEncoding encoding_ = WavEncoding::pcm16;
  uint64_t dataBytes_ = 0;
  std::vector<uint8_t> scratch_;
};

// Writes a whole buffer; false with `error` set when it cannot be written.
bool writeWavFile(const std::string& path, const std::vector<float>& interleaved, int channels,
                  int sampleRate, WavEncoding encoding, std::string& error);

}  // namespace sorvane
