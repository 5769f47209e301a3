#include "app/app_sound.h"

#include <cctype>

namespace sorvane {

AppSound::AppSound(Clock& clock, AudioDevice& device, std::string resourceDir, LogLine log)
    : resourceDir_(std::move(resourceDir)),
      log_(std::move(log)),
      engine_(clock),
      output_(device, engine_, log_),
      // MyThread logs the start-up line itself once the load is over.
      loader_(engine_, resourceDir_,
              [this](const std::string& line) {
                if (line != "Thread Setup Complete" && log_) log_(line);
              }),
      interfaceSounds_(engine_),
      mainSlot_(engine_, AudioEngine::kMainSlot),
      guideSlot_(engine_, AudioEngine::kGuideSlot) {
  for (int i = 0; i < AudioEngine::kTracks; ++i)
    trackSlots_.push_back(std::make_unique<EngineSlot>(engine_, AudioEngine::trackSlot(i)));
}

AppSound::~AppSound() { close(); }

void AppSound::loadCatalog() {
  catalog_.load(resourceDir_, log_);
  engine_.clearTrackUsed();
  userIndex_ = 0;
  guideIndex_ = InstrumentCatalog::kInitialGuideIndex;
}

bool AppSound::chooseUserInstrument(const std::string& name) {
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
  return e ? *e : fallbackEntry_;
}

void AppSound::openOutput(bool asio, int bufferSize) {
  output_.setAsio(asio);
  output_.setBufferSize(bufferSize);
  output_.rebuildDeviceMenuAndStart();
}

int AppSound::initialLoad(bool audioGuide, bool midiOutMode) {
  return loader_.initialLoad(catalog_, userIndex_, audioGuide, guideIndex_, midiOutMode);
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
  return loader_.loadInstrument(*e, AudioEngine::kMainSlot, InstrumentRole::User, midiOutMode);
}

int AppSound::reloadGuide(bool midiOutMode) {
  const InstrumentEntry* e = catalog_.entry(guideIndex_);
  if (!e) return -1;
  return loader_.loadInstrument(*e, AudioEngine::kGuideSlot, InstrumentRole::Guide, midiOutMode);
}

void AppSound::loadTrack(int catalogIndex, bool midiOutMode) {
  const InstrumentEntry* e = catalog_.entry(catalogIndex);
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

void AppSound::bindSlots(NoteOutput& output) {
  output.setMainSynth(&mainSlot_);
  output.setGuideSynth(&guideSlot_);
  std::vector<SynthTarget*> tracks;
  for (auto& t : trackSlots_) tracks.push_back(t.get());
  output.setTrackSynths(std::move(tracks));
}

}  // namespace sorvane
