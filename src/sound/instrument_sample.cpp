#include "sound/instrument_sample.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace sorvane {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Instrument files written on Windows name samples as that system finds
// them: trailing spaces and dots dropped, letter case ignored. Returns the
// existing file such a name means here, or the path unchanged.
std::string resolveLikeWindows(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  std::string trimmed = path;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '.')) trimmed.pop_back();
  if (fs::exists(trimmed, ec)) return trimmed;
  fs::path p(trimmed);
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string want = lower(p.filename().string());
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) == want) return it->path().string();
  }
  return path;
}

}  // namespace

bool InstrumentSample::load() {
  bool ok = reader_.load(path_);
  if (!ok) {
    std::string other = resolveLikeWindows(path_);
    if (other != path_) ok = reader_.load(other);
  }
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
