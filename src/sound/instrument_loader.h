#pragma once
// Loads catalog entries into the engine's synthesizer slots: builds an
// SFZSynth (128 voices) for "Instruments/<soundfont>", loads its regions and
// samples, sets 48,000 Hz and hands it to the engine, which frees the
// previous synthesizer of the slot once the audio callback has let go of it.
// Also the initial load of the background thread (interface sounds, the
// user's instrument, the guide instrument) and the octave fitting of a song
// to the user's instrument.
//
// Threads: loading runs on the thread that asks (MyThread at start, the main
// thread afterwards), never on [audio]. progress() and cancel() are [any].

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "settings/key_layout.h"
#include "sound/audio_engine.h"
#include "sound/instrument_catalog.h"
#include "sound/sfz_synth.h"

namespace sorvane {

enum class InstrumentRole { User = 0, Guide = 1, Track = 2 };

// Transposition that fits the song's first layout into lower..higher by
// octaves: raised while root + first offset + t < lower ("octave++"), then
// lowered while root + last offset + t > higher ("octave--").
int fitTranspositionByOctaves(const KeyLayout& layout, int transposition, int lowerNote,
                              int higherNote, const std::function<void(const std::string&)>& log);

class InstrumentLoader {
 public:
  using LogSink = std::function<void(const std::string&)>;
  static constexpr int kInstrumentVoices = 128;
  static constexpr int kInterfaceVoices = 32;

  // `resourceDir` ends with '/'. The engine must outlive the loader.
  InstrumentLoader(AudioEngine& engine, std::string resourceDir, LogSink log = {});

  // A loaded synthesizer for an SFZ file; its parse and load messages are
  // logged with the file's path. `progress` (may be null) goes 0 -> 1.
  // Null once cancel() has been called.
  std::unique_ptr<SFZSynth> buildSynth(const std::string& sfzPath, int voices,
                                       std::atomic<double>* progress = nullptr);

  // Loads `entry` into `slot` for `role` and returns the stepper value the
  // role's stepper takes (volume x 10). Role User also sets the engine's user
  // gain from it; role Guide sets guideVelocityFactor() (stepper / 10). In
  // MIDI OUT mode no synthesizer is made, but the steppers still follow.
  // After cancel() the slot keeps its synthesizer.
  int loadInstrument(const InstrumentEntry& entry, int slot, InstrumentRole role,
                     bool midiOutMode, int voices = kInstrumentVoices);

  // The background thread's first action: interface sounds, the user's
  // instrument and, with "Audio Guide" on, the guide instrument; then
  // "Thread Setup Complete" and both readiness flags. Returns the User
  // stepper value. After cancel() it stops before the next instrument file,
  // logs "Loading cancelled", leaves the readiness flags down and returns -1.
  int initialLoad(const InstrumentCatalog& catalog, int userIndex, bool audioGuide,
                  int guideIndex, bool midiOutMode);

  // A stop request: the load in progress ends before its next instrument
  // file and later loads do nothing, so the exit need not wait for the rest.
  void cancel() noexcept { cancelled_.store(true); }
  bool cancelled() const noexcept { return cancelled_.load(); }

  // Sample-loading progress of the current load series, 0..1, for the start
  // picture's progress bar.  [any]
  double progress() const noexcept;
  float guideVelocityFactor() const noexcept { return guideVelocityFactor_.load(); }
  std::string sfzPath(const std::string& soundfont) const;

 private:
  AudioEngine& engine_;
  std::string resourceDir_;
  LogSink log_;
  std::atomic<double> current_{0.0};
  std::atomic<int> planned_{1};
  std::atomic<int> finished_{0};
  std::atomic<float> guideVelocityFactor_{1.0f};
  std::atomic<bool> cancelled_{false};
};

}  // namespace sorvane
