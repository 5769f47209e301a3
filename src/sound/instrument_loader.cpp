/*
 * Turns catalog entries into loaded SFZ synthesizers handed to the engine's slots. It reports
 * progress through three atomics: planned_ counts the files of a series, finished_ the completed
 * ones, and current_ the fraction of the file in progress. cancelled_ is checked between the
 * phases of buildSynth, so a stop request takes effect at the next boundary.
 */
#include "sound/instrument_loader.h"

#include <cmath>
#include <cstdio>

#include "sound/sfz_sound.h"

namespace sorvane {

// E.g. root 60, offsets 0..12, range 65..90, t 0: 60 < 65 raises t to 12, then 84 ≤ 90 needs no
// lowering. Raising always runs before lowering.
int fitTranspositionByOctaves(const KeyLayout& layout, int t, int lowerNote, int higherNote,
                              const std::function<void(const std::string&)>& log) {
  if (layout.offsets.empty()) return t;
  const int first = layout.root + layout.offsets.front();
  const int last = layout.root + layout.offsets.back();
  while (first + t < lowerNote) {
    t += 12;
    log("octave++");
  }
  while (last + t > higherNote) {
    t -= 12;
    log("octave--");
  }
  return t;
}

InstrumentLoader::InstrumentLoader(AudioEngine& engine, std::string resourceDir, LogSink log)
    : engine_(engine), resourceDir_(std::move(resourceDir)), log_(std::move(log)) {
  if (!log_) log_ = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
}

std::string InstrumentLoader::sfzPath(const std::string& soundfont) const {
  return resourceDir_ + "Instruments/" + soundfont;
}

std::unique_ptr<SFZSynth> InstrumentLoader::buildSynth(const std::string& path, int voices,
                                                       std::atomic<double>* progress) {
  if (cancelled()) return nullptr;
  // Each cancellation check returns null without touching any slot, so the engine keeps its
  // previous synthesizer.
  auto synth = std::make_unique<SFZSynth>(voices);
  auto sound = std::make_unique<SFZSound>(path);
  sound->loadRegions();
  if (cancelled()) return nullptr;
  // A large instrument takes seconds: a stop request ends it between sample files.
  sound->loadSamples(progress, &cancelled_);
  if (cancelled()) return nullptr;
  // Errors are only logged; the synthesizer is still returned with whatever loaded.
  for (const std::string& e : sound->errors()) log_(path + ": " + e);
  synth->addSound(std::move(sound));
  synth->setCurrentPlaybackSampleRate(AudioEngine::kSampleRate);
  return synth;
}

int InstrumentLoader::loadInstrument(const InstrumentEntry& entry, int slot, InstrumentRole role,
                                     bool midiOutMode, int voices) {
  if (!midiOutMode) {
    log_("Loading " + entry.soundfont);
    current_.store(0.0);
    std::unique_ptr<SFZSynth> synth = buildSynth(sfzPath(entry.soundfont), voices, &current_);
    // On cancellation the value is still returned, but slot, steppers and finished_ stay
    // unchanged.
    if (!synth) return static_cast<int>(std::lround(entry.volume * 10.0f));
    engine_.setSynth(slot, std::move(synth));
    finished_.fetch_add(1);
    current_.store(0.0);
  }
  // lround rounds halves away from zero: volume 0.75 gives 8.
  const int stepper = static_cast<int>(std::lround(entry.volume * 10.0f));
  if (role == InstrumentRole::User) engine_.setUserStepper(stepper);
  if (role == InstrumentRole::Guide) guideVelocityFactor_.store(static_cast<float>(stepper) / 10.0f);
  if (!midiOutMode) log_("Loaded " + entry.soundfont);
  return stepper;
}

int InstrumentLoader::initialLoad(const InstrumentCatalog& catalog, int userIndex, bool audioGuide,
                                  int guideIndex, bool midiOutMode) {
  const InstrumentEntry* user = catalog.entry(userIndex);
  const InstrumentEntry* guide = audioGuide ? catalog.entry(guideIndex) : nullptr;
  finished_.store(0);
  // One file for the interface sounds plus one for each user or guide entry that exists.
  planned_.store(1 + (user ? 1 : 0) + (guide ? 1 : 0));

  current_.store(0.0);
  std::unique_ptr<SFZSynth> interface = buildSynth(sfzPath("interfaceSounds.sfz"), kInterfaceVoices, &current_);
  if (interface) engine_.setSynth(AudioEngine::kInterfaceSlot, std::move(interface));
  // Counted even when building failed, so the bar still advances.
  finished_.fetch_add(1);
  current_.store(0.0);

  int userStepper = -1;
  if (user && !cancelled())
    userStepper = loadInstrument(*user, AudioEngine::kMainSlot, InstrumentRole::User, midiOutMode);
  if (guide && !cancelled()) loadInstrument(*guide, AudioEngine::kGuideSlot, InstrumentRole::Guide, midiOutMode);
  if (cancelled()) {
    log_("Loading cancelled");
    return -1;
  }
  // Forces progress() to 1, also when MIDI OUT mode skipped the synthesizers.
  finished_.store(planned_.load());
  log_("Thread Setup Complete");
  engine_.setInstrumentsLoaded(true);
  engine_.setSynthsUsable(true);
  return userStepper;
}

double InstrumentLoader::progress() const noexcept {
  int planned = planned_.load();
  // E.g. planned 3, finished 1, current 0.5 gives 0.5; a planned count of 0 divides by 1.
  double p = (finished_.load() + current_.load()) / (planned > 0 ? planned : 1);
  return p > 1.0 ? 1.0 : p;
}

}  // namespace sorvane
