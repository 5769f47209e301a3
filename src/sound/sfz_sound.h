#pragma once
// SFZSound: an SFZ instrument: its regions in file order, the distinct
// sample files they use, and the diagnostics of parsing and loading.
// Built and loaded on one thread (loadRegions, then loadSamples), then handed
// to an SFZSynth; afterwards only read (the audio thread reads regions and
// sample buffers). Messages carry "(line N)." suffixes where a line applies.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sound/instrument_sample.h"
#include "sound/sfz_region.h"
#include "sound/synthesizer.h"

namespace sorvane {

class SFZSound : public SynthesizerSound {
 public:
  // `path` is the SFZ file; backslashes are stored as forward slashes.
  explicit SFZSound(const std::string& path);
  ~SFZSound() override;

  // Reads and parses the file. "Couldn't read \"PATH\"" when it cannot be
  // read, with the reason when it is no regular file or larger than kMaxFileBytes.
  void loadRegions();
  static constexpr uintmax_t kMaxFileBytes = 64u << 20;
  // Parses SFZ text as if it were the file at path() (tests, fuzzing).
  void loadRegionsFromText(const char* text, size_t length);
  // Loads every sample in path order; progress (may be null) goes 0 -> 1
  // and may be read from another thread. Once `stop` (may be null) is set,
  // from any thread, the samples not yet read stay unloaded.
  void loadSamples(std::atomic<double>* progress = nullptr, const std::atomic<bool>* stop = nullptr);

  // First region matching (note, velocity, trigger), or null.  [audio]
  const SoundRegion* getRegionFor(int note, int velocity,
                                  TriggerKind trigger = TriggerKind::attack) const;

  int numSubsounds() const { return 1; }
  std::string subsoundName(int) const { return std::string(); }
  void useSubsound(int) {}
  int selectedSubsound() const { return 0; }

  // Parser helpers.
  InstrumentSample* addSample(const std::string& path, const std::string& defaultPath);
  void addRegion(const SoundRegion& region) { regions_.push_back(region); }
  void addError(const std::string& message) { errors_.push_back(message); }
  void addUnsupportedOpcode(const std::string& text) { unsupported_[text] = text; }

  const std::string& path() const { return path_; }
  const std::vector<SoundRegion>& regions() const { return regions_; }
  std::vector<SoundRegion>& regions() { return regions_; }
  const std::map<std::string, std::unique_ptr<InstrumentSample>>& samples() const {
    return samples_;
  }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::map<std::string, std::string>& unsupportedOpcodes() const { return unsupported_; }

 private:
  std::string path_;
  std::string folder_;  // sample paths are relative to it
  std::vector<SoundRegion> regions_;
  std::map<std::string, std::unique_ptr<InstrumentSample>> samples_;
  std::vector<std::string> errors_;
  std::map<std::string, std::string> unsupported_;
};

// join(base, relative) of sample paths: leading "./" dropped, leading "../"
// cuts the base's last folder, then base + "/" + relative.
std::string joinSamplePath(std::string base, std::string relative);

}  // namespace sorvane
