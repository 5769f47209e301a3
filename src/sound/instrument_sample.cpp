#include "sound/instrument_sample.h"

#include <algorithm>

namespace sorvane {

bool InstrumentSample::load() {
  bool ok = reader_.load(path_);
  buffer_ = reader_.buffer();
  sampleRate_ = ok ? static_cast<double>(reader_.sampleRate()) : 44100.0;
  length_ = reader_.frameCount();
  loopStart_ = reader_.loopStart();
  loopEnd_ = reader_.loopEnd();
  return ok;
}

std::string InstrumentSample::shortName() const {
  std::string p = path_;
  std::replace(p.begin(), p.end(), '\\', '/');
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace sorvane
