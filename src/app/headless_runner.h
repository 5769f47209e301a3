#pragma once
// The whole program without a display, a sound server or real time: App on
// a ManualClock with headless devices, fed from a script, with the audio
// engine rendering offline in step with the clock. Per millisecond of script
// time: the events due, MyThread's pass, the audio blocks the clock has
// passed, and at each frame period update and draw. The same script and
// settings give the same take and report on every run.
//
// Threads: everything runs on the caller's thread; a threaded run (for
// ThreadSanitizer and the like) instead runs in real time on a SteadyClock
// with MyThread on its own thread and the audio on another, as the program
// does: the caller's thread is then the main thread and the tracker's.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_devices.h"
#include "app/headless_devices.h"
#include "app/play_script.h"
#include "midi/note_output.h"
#include "platform/graphics.h"
#include "songs/song_score.h"

namespace sorvane {

struct PlayRun {
  Folders folders;               // the user folder should be a scratch folder
  std::string settingsFile;      // empty: the user folder's
  std::string exercise;          // empty: free play
  std::string instrument;        // empty: the catalog's first
  // "rhythm", "practice" or "memory": with an exercise, that mode is chosen
  // and the run started at time 0. Empty: the song waits for Stop/Play.
  std::string mode;
  bool midiOut = false;          // as started with "-midi": notes go to the MIDI port
  std::vector<ScriptEvent> script;
  int width = 1366, height = 768;
  bool keepTake = true;
  // MyThread and the audio on threads of their own, in real time; such a run
  // is not repeatable to the byte. The App must not reopen its audio device.
  bool threaded = false;
  // When set, the take goes here block by block as it renders (interleaved
  // stereo) and the report keeps none: memory stays flat with the length.
  std::function<void(const float* stereo, size_t frames, int sampleRate)> takeSink;
  // Seconds since the epoch for the date of a scored run; empty: the system clock.
  std::function<long long()> wallClock;
};

// A note's source as the report keeps it: the NoteSource's number, so a
// filter over the notes can compare it with these or with plain numbers.
constexpr int kGuideNote = static_cast<int>(NoteSource::Guide);
constexpr int kPlayerNote = static_cast<int>(NoteSource::Player);
constexpr int kChordNote = static_cast<int>(NoteSource::Chord);
constexpr int kSongNote = static_cast<int>(NoteSource::Song);

// Everything the run produced.
struct PlayReport {
  struct Note {
    int64_t tMs;
    bool on;
    int note, velocity, channel;
    int source;  // a NoteSource's number: kGuideNote, kPlayerNote, kChordNote or kSongNote
  };
  struct Named {
    int64_t tMs;
    std::string name;
  };
  struct CommandEntry {
    int64_t tMs;
    std::string name, source, text;
    int value;
  };
  std::vector<Note> notes;
  std::vector<CommandEntry> commands;
  std::vector<Named> dwellFires;
  std::vector<Named> pages;
  std::vector<std::string> log;
  std::string loadedSong;
  bool scored = false;  // a run ended with a result
  ScoreResult score;
  // What the last run that reached the song's end wrote to the user folder.
  std::string timingChart, scoreHistory;
  int64_t endMs = 0;
  int frames = 0;
  std::vector<float> take;  // interleaved stereo at takeRate
  int takeRate = 48000;

  // The report as JSON (without the take).
  void writeJson(std::ostream& out) const;
};

// Called after each frame is drawn, with the frame's number from 1.
using FrameHook = std::function<void(int frame)>;

class App;

// One headless run that can be stepped: construction builds the devices and
// the App, runs setup and the initial load and loads the exercise; then
// time moves only through advanceTo(). finish() runs the exit and returns
// the report. Tests use it to reach into the App between steps.
class HeadlessSession {
 public:
  HeadlessSession(const PlayRun& run, Graphics& graphics, FrameHook onFrame = {});
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  // Runs every millisecond up to and including `ms`, feeding the run's
  // script events as they fall due. Stops early when the App quits.
  void advanceTo(int64_t ms);
  // Feeds one event now.
  void feed(const ScriptEvent& event);
  // The App's exit; the report is complete afterwards. Idempotent.
  PlayReport& finish();

  App& app() { return *app_; }
  // The report as far as the run has come (notes, commands, firings, pages).
  const PlayReport& report() const { return report_; }
  int64_t nowMs() const { return clockUsed_->millis(); }
  bool quit() const { return window_.closeRequested(); }
  // A MIDI input port named like the ones the program opens at start.
  std::function<void(const std::vector<uint8_t>&)>& midiInput() { return midiIn_.callback; }
  RecordingMidiOutput& midiOut() { return midiOut_; }
  HeadlessWindow& window() { return window_; }
  // Datagrams as if they came from the network.
  FakeOscSource& osc() { return osc_; }

 private:
  void tick(int64_t ms);
  void renderInRealTime();  // [audio thread of a threaded run]
  void stopAudioThread();

  PlayRun run_;
  FrameHook onFrame_;
  PlayReport report_;
  ManualClock clock_;
  SteadyClock steady_;
  Clock* clockUsed_ = &clock_;
  HeadlessWindow window_;
  OfflineAudioDevice audio_;
  RecordingMidiOutput midiOut_;
  FakeMidiInput midiIn_;
  ScriptedEyeXRuntime eyeX_;
  FakeOscSource osc_;
  std::unique_ptr<IntelliGazeRuntime> intelliGaze_;
  MemoryLog log_;
  std::unique_ptr<AppEvents> events_;
  std::unique_ptr<AppDevices> devices_;
  std::unique_ptr<App> app_;
  size_t next_ = 0;
  int64_t lastMs_ = -1;
  int64_t nextFrameUs_ = 0;
  int64_t startUs_ = 0;  // a threaded run's script time 0 on the SteadyClock
  std::thread audioThread_;
  std::atomic<bool> audioStop_{false};
};

// Runs the App through the whole script. `graphics` draws the frames (a
// HeadlessGraphics when no pictures are wanted).
PlayReport runHeadless(const PlayRun& run, Graphics& graphics, const FrameHook& onFrame);

// When the run ends: its "end" event, else a second after the last event.
int64_t scriptEnd(const std::vector<ScriptEvent>& script);

}  // namespace sorvane
