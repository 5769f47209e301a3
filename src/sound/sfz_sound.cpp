/*
 * Builds an SFZ instrument from a file. The constructor fixes the folder that sample paths resolve
 * against. loadRegions checks and reads the file, then passes its text to an SFZFileParser, which
 * calls back addSample, addRegion and addError. addSample keys samples by their joined full path,
 * so regions naming the same file share one InstrumentSample. loadSamples then loads each distinct
 * sample, and getRegionFor answers note lookups by scanning the regions in file order.
 */
#include "sound/sfz_sound.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "sound/sfz_parser.h"

namespace sorvane {

namespace {
// Backslashes become forward slashes, so the path code below only ever searches for '/'.
std::string forwardSlashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}
}  // namespace

// Works on text alone, without touching the filesystem. Example: base "/a/b" with rel "../c/x.wav"
// gives base "/a" and rel "c/x.wav", which join to "/a/c/x.wav".
std::string joinSamplePath(std::string base, std::string rel) {
  while (!rel.empty() && rel[0] == '.') {
    if (rel.compare(0, 2, "./") == 0) {
      rel.erase(0, 2);
    } else if (rel.compare(0, 2, "..") == 0 && (rel.size() == 2 || rel[2] == '/')) {
      // Each ".." drops the last segment of base; a base with no slash left, such as "piano",
      // stays as it is.
      size_t slash = base.find_last_of('/');
      if (slash != std::string::npos) base.erase(slash);
      rel.erase(0, std::min<size_t>(3, rel.size()));
    } else {
      // A name that starts with a dot but is neither "./" nor ".." (for example ".hidden.wav")
      // ends the stripping and stays in rel.
      break;
    }
  }
  // Climbing from "/a" erases base down to "", so the empty base becomes root and the result stays
  // absolute: "/a" with "../x" gives "/x".
  if (base.empty()) base = "/";
  return base.back() == '/' ? base + rel : base + "/" + rel;
}

// The casts wrap out-of-range input modulo 256, so note 300 is tested as 44 and -1 is tested as
// 255.
bool SoundRegion::matches(int note, int velocity, TriggerKind t) const {
  auto n = static_cast<uint8_t>(note);
  auto v = static_cast<uint8_t>(velocity);
  if (n < lokey || n > hikey || v < lovel || v > hivel) return false;
  return trigger == t ||
         (trigger == TriggerKind::attack && (t == TriggerKind::first || t == TriggerKind::legato));
}

SFZSound::SFZSound(const std::string& path) : path_(forwardSlashes(path)) {
  size_t slash = path_.find_last_of('/');
  // A Windows drive path such as "C:/inst/piano.sfz" counts as absolute on every platform.
  const bool drive = path_.size() >= 2 && path_[1] == ':' && std::isalpha(static_cast<unsigned char>(path_[0]));
  if ((!path_.empty() && path_[0] == '/') || drive) {
    // A slash at index 0 ("/piano.sfz") means the root folder "/".
    folder_ = slash == 0 ? "/" : path_.substr(0, slash);
    return;
  }
  // A bare or relative name ("piano.sfz", "../lib/piano.sfz"): lexical joins
  // could not climb above its first folder, so start from the file's real
  // folder. Absolute and Windows drive paths stay as written.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(fs::path(path_), ec), ec);
  if (!ec && real.has_parent_path()) {
    folder_ = real.parent_path().generic_string();
  } else {
    // When resolving fails, the folder falls back to the path as written: "." for a bare name,
    // otherwise the text before the last slash.
    folder_ = slash == std::string::npos ? "." : path_.substr(0, slash);
  }
}

SFZSound::~SFZSound() = default;

// The checks run in order: exists, regular file, size, open. Each failure adds exactly one message
// and leaves the regions empty.
void SFZSound::loadRegions() {
  namespace fs = std::filesystem;
  const std::string cannot = "Couldn't read \"" + path_ + "\"";
  std::error_code ec;
  fs::file_status status = fs::status(path_, ec);
  if (ec || !fs::exists(status)) {
    addError(cannot);
    return;
  }
  // A folder, a FIFO or a device would fail late, hang or never end.
  if (!fs::is_regular_file(status)) {
    addError(cannot + ": not a regular file");
    return;
  }
  uintmax_t size = fs::file_size(path_, ec);
  // kMaxFileBytes is 64 << 20, or 67108864 bytes.
  if (ec || size > kMaxFileBytes) {
    addError(cannot + (ec ? std::string() : ": larger than 64 MB"));
    return;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    addError(cannot);
    return;
  }
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  // gcount can be smaller than size if the file shrank after file_size. Trimming to it keeps the
  // zero padding away from the parser.
  text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  loadRegionsFromText(text.data(), text.size());
}

void SFZSound::loadRegionsFromText(const char* text, size_t length) {
  SFZFileParser parser(*this);
  parser.parse(text, length);
}

// Example: folder "/inst", defaultPath "samples/" and path "a\\b.wav" first give "/inst/samples/",
// then "/inst/samples/a/b.wav".
InstrumentSample* SFZSound::addSample(const std::string& path, const std::string& defaultPath) {
  std::string rel = forwardSlashes(path);
  const std::string& folder = folder_;
  std::string full = defaultPath.empty()
                         ? joinSamplePath(folder, rel)
                         : joinSamplePath(joinSamplePath(folder, forwardSlashes(defaultPath)), rel);
  // An equal full path returns the existing sample, so each file is loaded once however many
  // regions use it.
  auto it = samples_.find(full);
  if (it == samples_.end()) {
    it = samples_.emplace(full, std::make_unique<InstrumentSample>(full)).first;
  }
  return it->second.get();
}

void SFZSound::loadSamples(std::atomic<double>* progress, const std::atomic<bool>* stop) {
  if (progress) progress->store(0.0);
  size_t done = 0;
  // samples_ is a std::map, so samples load in path order.
  for (auto& [path, sample] : samples_) {
    // Checked before each load, so the sample being read when stop is set still finishes.
    if (stop && stop->load()) return;
    if (!sample->load()) {
      addError("Couldn't load sample \"" + sample->shortName() + "\"");
      if (!sample->reader().error().empty()) addError(sample->reader().error());
    }
    ++done;
    // With three samples, progress reads 1/3, 2/3 and then 1.
    if (progress) progress->store(static_cast<double>(done) / static_cast<double>(samples_.size()));
  }
  if (progress) progress->store(1.0);
}

// The first match in file order wins; later overlapping regions are never returned here.
const SoundRegion* SFZSound::getRegionFor(int note, int velocity, TriggerKind trigger) const {
  for (const SoundRegion& r : regions_) {
    if (r.matches(note, velocity, trigger)) return &r;
  }
  return nullptr;
}

}  // namespace sorvane
