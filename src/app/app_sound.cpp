/*
 * Gathers the mixer engine, the output device, the instrument catalog and loader, and the per-slot
 * adapters, and keeps the five volume levels as atomics. Commands from handle and the reload paths
 * go through setLevel, which clamps a value and passes it on as an engine gain for the master,
 * user and accompaniment levels; help and metronome are only stored for readers. Catalog indexes
 * pick what loadTrack, reloadUser and reloadGuide place into the engine's slots, and track slots
 * exist only for indexes below AudioEngine::kTracks. midiOutHooks packages freeing and reloading
 * every sampler for the MIDI OUT switch, ending with rebinding the slots to note output and
 * restarting the stream.
 */
#include "app/app_sound.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ui/volume_page.h"

namespace sorvane {

AppSound::AppSound(Clock& clock, AudioDevice& device, std::string resourceDir, LogLine log)
    : resourceDir_(std::move(resourceDir)),
      log_(std::move(log)),
      engine_(clock),
      output_(device, engine_, log_),
      // MyThread logs the start-up line itself once the load is over.
      loader_(engine_, resourceDir_,
              [this](const std::string& line) {
                // The loader's "Thread Setup Complete" line is dropped; every other line is
                // forwarded only while a log function is set.
                if (line != "Thread Setup Complete" && log_) log_(line);
              }),
      interfaceSounds_(engine_),
      mainSlot_(engine_, AudioEngine::kMainSlot),
      guideSlot_(engine_, AudioEngine::kGuideSlot) {
  // Each adapter is held by unique_ptr, so the pointers bindSlots hands to note output stay valid
  // while the vector grows.
  for (int i = 0; i < AudioEngine::kTracks; ++i)
    trackSlots_.push_back(std::make_unique<EngineSlot>(engine_, AudioEngine::trackSlot(i)));
  // The volume page's start values.
  setLevel(Level::Master, 10);
  setLevel(Level::User, 10);
  setLevel(Level::Help, 5);
  setLevel(Level::Metronome, 6);
  setLevel(Level::Accompaniment, 3);
}

void AppSound::setLevel(Level level, int value) {
  // Master and User clamp to kLoudLevelTop, the others to kLevelTop; a Help value of -3 becomes 0.
  const int top = level == Level::Master || level == Level::User ? kLoudLevelTop : kLevelTop;
  value = std::clamp(value, 0, top);
  // Stored before the engine call, so level() on any thread returns the clamped value.
  levels_[static_cast<size_t>(level)].store(value);
  switch (level) {
    case Level::Master: engine_.setMasterStepper(value); break;
    case Level::User:
      engine_.setUserStepper(value);
      // Copied only after mirrorUserLevel has set a target.
      if (userLevelMirror_) userLevelMirror_->store(value);
      break;
    case Level::Accompaniment: engine_.setAccompanimentStepper(value); break;
    case Level::Help:
    case Level::Metronome: break;  // read by the song clock and the guide
  }
}

void AppSound::handle(const Command& c) {
  struct Row {
    CommandKind step, set;
    Level level;
  };
  // Each row pairs a step command and a set command with one level. A step adds c.value to the
  // current level, so a Metronome step of -1 at 6 sets 5, and setLevel clamps the sum.
  static constexpr Row kLevels[] = {
      {CommandKind::MasterVolumeStep, CommandKind::MasterVolumeSet, Level::Master},
      {CommandKind::UserVolumeStep, CommandKind::UserVolumeSet, Level::User},
      {CommandKind::HelpVolumeStep, CommandKind::HelpVolumeSet, Level::Help},
      {CommandKind::MetronomeVolumeStep, CommandKind::MetronomeVolumeSet, Level::Metronome},
      {CommandKind::AccompanimentVolumeStep, CommandKind::AccompanimentVolumeSet, Level::Accompaniment}};
  for (const Row& r : kLevels) {
    if (c.kind == r.step) return setLevel(r.level, level(r.level) + c.value);
    if (c.kind == r.set) return setLevel(r.level, c.value);
  }
  switch (c.kind) {
    case CommandKind::AudioInterfaceSet:
      // stepAside_ runs, if set, before the interface flag changes; restartOutput then rebuilds
      // the device menu and bumps deviceMenuVersion_.
      if (stepAside_) stepAside_();
      output_.setAsio(c.value != 0);
      restartOutput();
      break;
    case CommandKind::AudioDeviceChosen:
      output_.chooseDevice(c.value);
      break;
    case CommandKind::BufferSizeSet:
      output_.setBufferSize(c.value);
      break;
    default:
      break;
  }
}

void AppSound::follow(bool reverb, bool interfaceSounds, bool split) {
  engine_.setReverb(reverb);
  engine_.setInterfaceSounds(interfaceSounds);
  engine_.setSplit(split);
}

// Integer arithmetic: Help at 5 gives 5 * 127 / 10 = 63; the min caps levels above 10 at 127.
int AppSound::guideVelocity() const { return std::min(127, level(Level::Help) * 127 / 10); }

void AppSound::setSongInstruments(const std::vector<bool>& needed) {
  songInstruments_ = needed;
  // All flags are cleared first, so a shorter vector leaves no stale marks; entries at or past
  // kTracks stay in songInstruments_ but are never marked in the engine.
  engine_.clearTrackUsed();
  for (size_t i = 0; i < needed.size() && i < static_cast<size_t>(AudioEngine::kTracks); ++i)
    engine_.setTrackUsed(static_cast<int>(i), needed[i]);
}

std::vector<int> AppSound::songInstruments() const {
  std::vector<int> indexes;
  for (size_t i = 0; i < songInstruments_.size(); ++i)
    if (songInstruments_[i]) indexes.push_back(static_cast<int>(i));
  return indexes;
}

void AppSound::reloadSongInstruments() {
  // Slots already holding a synthesizer are skipped, and each load runs with MIDI OUT mode off.
  for (int i : songInstruments())
    if (!trackLoaded(i)) loadTrack(i, false);
}

AppSound::~AppSound() { close(); }

void AppSound::loadCatalog() {
  catalog_.load(resourceDir_, log_);
  engine_.clearTrackUsed();
  // A new catalog resets both choices, so indexes from an earlier catalog are not kept.
  userIndex_ = 0;
  guideIndex_ = InstrumentCatalog::kInitialGuideIndex;
}

bool AppSound::chooseUserInstrument(const std::string& name) {
  // Both names are compared as lowercased copies; with duplicate names the first entry wins.
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::vector<InstrumentEntry>& entries = catalog_.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (lower(entries[i].name) != lower(name)) continue;
    userIndex_ = static_cast<int>(i);
    return true;
  }
  return false;
}

const InstrumentEntry& AppSound::userEntry() const {
  const InstrumentEntry* e = catalog_.entry(userIndex_);
  // An index naming no catalog entry yields fallbackEntry_ rather than a null reference.
  return e ? *e : fallbackEntry_;
}

const InstrumentEntry& AppSound::guideEntry() const {
  const InstrumentEntry* e = catalog_.entry(guideIndex_);
  return e ? *e : fallbackEntry_;
}

void AppSound::openOutput(bool asio, int bufferSize) {
  output_.setAsio(asio);
  output_.setBufferSize(bufferSize);
  output_.rebuildDeviceMenuAndStart();
}

int AppSound::initialLoad(bool audioGuide, bool midiOutMode) {
  const int user = loader_.initialLoad(catalog_, userIndex_, audioGuide, guideIndex_, midiOutMode);
  // A negative result leaves the levels untouched. The guide factor is scaled to a stepper value
  // and rounded: 0.55 gives lround(5.5) = 6.
  if (user >= 0) setLevel(Level::User, user);
  if (audioGuide && user >= 0) setLevel(Level::Help, static_cast<int>(std::lround(loader_.guideVelocityFactor() * 10)));
  return user;
}

void AppSound::close() { output_.stop(); }

void AppSound::releaseAll() {
  engine_.setSynth(AudioEngine::kMainSlot, nullptr);
  engine_.setSynth(AudioEngine::kGuideSlot, nullptr);
  for (int i = 0; i < AudioEngine::kTracks; ++i) engine_.setSynth(AudioEngine::trackSlot(i), nullptr);
}

int AppSound::reloadUser(bool midiOutMode) {
  const InstrumentEntry* e = catalog_.entry(userIndex_);
  if (!e) return -1;
  // The stepper the loader returns becomes the role's level, replacing any value the volume page
  // had set.
  const int stepper = loader_.loadInstrument(*e, AudioEngine::kMainSlot, InstrumentRole::User, midiOutMode);
  setLevel(Level::User, stepper);
  return stepper;
}

int AppSound::reloadGuide(bool midiOutMode) {
  const InstrumentEntry* e = catalog_.entry(guideIndex_);
  if (!e) return -1;
  const int stepper = loader_.loadInstrument(*e, AudioEngine::kGuideSlot, InstrumentRole::Guide, midiOutMode);
  setLevel(Level::Help, stepper);
  return stepper;
}

void AppSound::loadTrack(int catalogIndex, bool midiOutMode) {
  const InstrumentEntry* e = catalog_.entry(catalogIndex);
  // The index must name a catalog entry and be below kTracks, because a track slot exists only for
  // those indexes.
  if (!e || catalogIndex >= AudioEngine::kTracks) return;
  loader_.loadInstrument(*e, AudioEngine::trackSlot(catalogIndex), InstrumentRole::Track, midiOutMode);
}

void AppSound::unloadTrack(int catalogIndex) {
  if (catalogIndex >= 0 && catalogIndex < AudioEngine::kTracks)
    engine_.setSynth(AudioEngine::trackSlot(catalogIndex), nullptr);
}

bool AppSound::trackLoaded(int catalogIndex) const {
  return catalogIndex >= 0 && catalogIndex < AudioEngine::kTracks &&
         engine_.synth(AudioEngine::trackSlot(catalogIndex)) != nullptr;
}

AppPlay::MidiOutHooks AppSound::midiOutHooks(NoteOutput& output, const KeyboardModes& modes,
                                             std::function<void(bool on)> after) {
  AppPlay::MidiOutHooks h;
  h.before = [this](bool on) { engine_.setMidiOutMode(on); };
  h.releaseSamplers = [this] { releaseAll(); };
  // output and modes are captured by reference and must outlive the hooks. The order is guide,
  // user, song instruments, then the slots are rebound and the stream restarted.
  h.reloadSamplers = [this, &output, &modes] {
    if (modes.audioGuide) reloadGuide(false);
    reloadUser(false);
    reloadSongInstruments();
    bindSlots(output);
    restartOutput();
  };
  h.after = std::move(after);
  return h;
}

void AppSound::bindSlots(NoteOutput& output) {
  // note output keeps pointers to this object's adapters, so it must not use them after this
  // object is destroyed.
  output.setMainSynth(&mainSlot_);
  output.setGuideSynth(&guideSlot_);
  std::vector<SynthTarget*> tracks;
  for (auto& t : trackSlots_) tracks.push_back(t.get());
  output.setTrackSynths(std::move(tracks));
}

}  // namespace sorvane
