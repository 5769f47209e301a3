#pragma once
// InstrumentSample: one distinct sample file of an SFZSound, shared by every
// region that names it. Created by SFZSound::addSample while parsing, loaded
// by SFZSound::loadSamples (loading thread), then only read by voices on the
// audio thread.

#include <cstdint>
#include <string>

#include "sound/sample_data.h"
#include "sound/sample_file.h"

namespace sorvane {

class InstrumentSample {
 public:
  explicit InstrumentSample(std::string path) : path_(std::move(path)) {}

  // Reads the file and copies buffer, rate, length and loop points.
  bool load();

  const std::string& path() const { return path_; }
  // The path after the last '/' (backslashes count as '/').
  std::string shortName() const;
  const SampleData* buffer() const { return buffer_; }
  int length() const { return length_; }
  double sampleRate() const { return sampleRate_; }
  uint32_t loopStart() const { return loopStart_; }
  uint32_t loopEnd() const { return loopEnd_; }
  const SampleFile& reader() const { return reader_; }

 private:
  int32_t length_ = 0;
  uint32_t loopStart_ = 0;
  uint32_t loopEnd_ = 0;
  std::string path_;
  const SampleData* buffer_ = nullptr;  // owned by reader_
  double sampleRate_ = 44100.0;
  SampleFile reader_;
};

}  // namespace sorvane
