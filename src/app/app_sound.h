#pragma once
// AppSound: the application's sound side in one place. Owns the mixer
// (AudioEngine), the real output device and its menu, the instrument catalog,
// the instrument loader, the dwell buttons' click sounds and the adapters
// through which note output reaches the synthesizer slots.
//
// Threads: construction, loadCatalog, openOutput and close are [main] setup
// and exit steps; initialLoad runs on MyThread before the application is
// marked running; progress() is [any]; the slot adapters are called from
// [main] and [MyThread] (they read the engine's atomic slots on every call,
// so a synthesizer replaced later is picked up).

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_play.h"
#include "app/engine_slot.h"
#include "app/interface_sounds.h"
#include "app/keyboard_modes.h"
#include "midi/note_output.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "sound/audio_engine.h"
#include "sound/audio_output.h"
#include "sound/instrument_catalog.h"
#include "sound/instrument_loader.h"
#include "ui/command.h"

namespace sorvane {

class AppSound {
 public:
  // `device` is the output back-end (RtAudio in the program, a fake in
  // tests); it must outlive this object.
  AppSound(Clock& clock, AudioDevice& device, std::string resourceDir, LogLine log);
  ~AppSound();
  AppSound(const AppSound&) = delete;
  AppSound& operator=(const AppSound&) = delete;

  // The mixer and audio device commands: the five levels (Step by one,
  // Set), AudioInterfaceSet, AudioDeviceChosen, BufferSizeSet.  [main]
  void handle(const Command& command);
  // The device dialogs of some back-ends cannot show over a full screen:
  // called before the interface changes.  [setup]
  void setStepAside(std::function<void()> stepAside) { stepAside_ = std::move(stepAside); }
  // Counts the rebuilds of the device menu, so a page shows the new one.  [main]
  int deviceMenuVersion() const { return deviceMenuVersion_; }
  // The device menu listed again and the stream started on its choice.  [main]
  void restartOutput() {
    output_.rebuildDeviceMenuAndStart();
    ++deviceMenuVersion_;
  }
  // Reverb, interface sounds and the split output from the switches.  [main]
  void follow(bool reverb, bool interfaceSounds, bool split);

  // "sounds.xml" / "sounds.txt" of the resource folder.  [main]
  void loadCatalog();
  // Makes the catalog entry of that name (any letter case) the user's
  // instrument; false when there is none.  [main, before the initial load]
  bool chooseUserInstrument(const std::string& name);
  // Fills the stream settings and opens the device menu's default device;
  // "ASIO" is JACK here. Without a device the program runs silent after one
  // log line.  [main]
  void openOutput(bool asio, int bufferSize);
  // Interface sounds, the user's instrument and, with the guide on, the guide
  // instrument; returns the User stepper value.  [MyThread]
  int initialLoad(bool audioGuide, bool midiOutMode);
  // Ends the initial load before its next file, and makes later loads do
  // nothing: the program is leaving.  [any]
  void cancelLoading() noexcept { loader_.cancel(); }
  bool loadingCancelled() const noexcept { return loader_.cancelled(); }
  // Stops the stream.  [main]
  void close();
  // An accompaniment track's instrument into its track slot, or out of it.  [main]
  void loadTrack(int catalogIndex, bool midiOutMode);
  void unloadTrack(int catalogIndex);
  bool trackLoaded(int catalogIndex) const;

  // The options page's choices: the user's and the guide's catalog index.  [main]
  void setUserIndex(int index) { userIndex_ = index; }
  void setGuideIndex(int index) { guideIndex_ = index; }
  // Loads the user's (or the guide's) instrument into its slot again; returns
  // the stepper value of its role, -1 when the index names no entry.  [main]
  int reloadUser(bool midiOutMode);
  int reloadGuide(bool midiOutMode);
  // Frees the guide's synthesizer ("Audio Guide" off).  [main]
  void releaseGuide() { engine_.setSynth(AudioEngine::kGuideSlot, nullptr); }
  // Frees every sampler ("MIDI OUT" on).  [main]
  void releaseAll();

  // Binds the main, guide and track slots to note output.  [main]
  void bindSlots(NoteOutput& output);
  // What switching MIDI OUT asks of the sound side: the mixer's mode, every
  // sampler freed, or loaded again (the guide's while "Audio Guide" is on in
  // `modes`) with the stream restarted; `after` runs last.  [setup]
  AppPlay::MidiOutHooks midiOutHooks(NoteOutput& output, const KeyboardModes& modes,
                                     std::function<void(bool on)> after);

  // The volume page's levels, as stepper values. Each is applied where it
  // sounds: master, user and accompaniment as the mixer's gains; help as the
  // guide notes' velocity; metronome and accompaniment as the song clock's
  // velocities (read through level()). Loading an instrument sets its role's
  // level from the catalog volume. Set on [main] and [MyThread] (the initial
  // load), read on [any].
  enum class Level { Master, User, Help, Metronome, Accompaniment };
  void setLevel(Level level, int value);
  // The User level also scales the velocities sent to the MIDI port: it is
  // copied into `to` whenever it changes.  [setup]
  void mirrorUserLevel(std::atomic<int>* to) { userLevelMirror_ = to; }
  int level(Level level) const { return levels_[static_cast<size_t>(level)].load(); }
  // Velocity of the guide notes, 0..127: help volume (level / 10) x 127.
  int guideVelocity() const;

  // The instruments a loaded song plays (catalog indexes marked needed): the
  // mixer sounds their track synthesizers; empty in free play.  [main]
  void setSongInstruments(const std::vector<bool>& needed);
  std::vector<int> songInstruments() const;
  // Loads every song instrument whose slot is empty ("MIDI OUT" switched off).  [main]
  void reloadSongInstruments();

  double loadProgress() const { return loader_.progress(); }  // [any]
  int userIndex() const { return userIndex_; }
  int guideIndex() const { return guideIndex_; }
  const InstrumentEntry& userEntry() const;
  const InstrumentEntry& guideEntry() const;

  AudioEngine& engine() { return engine_; }
  const AudioEngine& engine() const { return engine_; }
  AudioOutput& output() { return output_; }
  const AudioOutput& output() const { return output_; }
  const InstrumentCatalog& catalog() const { return catalog_; }
  InterfaceSounds& interfaceSounds() { return interfaceSounds_; }

 private:
  std::string resourceDir_;
  LogLine log_;
  AudioEngine engine_;
  AudioOutput output_;
  InstrumentCatalog catalog_;
  InstrumentLoader loader_;
  InterfaceSounds interfaceSounds_;
  EngineSlot mainSlot_, guideSlot_;
  std::vector<std::unique_ptr<EngineSlot>> trackSlots_;
  int userIndex_ = 0;
  int guideIndex_ = InstrumentCatalog::kInitialGuideIndex;
  InstrumentEntry fallbackEntry_ = defaultInstrumentEntry();
  std::array<std::atomic<int>, 5> levels_{};
  std::vector<bool> songInstruments_;
  std::atomic<int>* userLevelMirror_ = nullptr;
  std::function<void()> stepAside_;
  int deviceMenuVersion_ = 0;
};

}  // namespace sorvane
