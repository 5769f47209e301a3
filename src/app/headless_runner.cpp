/*
 * Runs one App through a scripted session with no display and gathers what it did into a
 * PlayReport. HeadlessSession builds the devices and the App, then advanceTo() steps tick() one
 * millisecond at a time. Each tick sets or waits for the clock, feeds the script events that have
 * fallen due and, when not threaded, runs a MyThread pass. It also draws a frame whenever the
 * frame period has elapsed and, when not threaded, renders audio up to the clock. ReportEvents is
 * the App's events sink and appends notes, commands, dwell firings and pages to the session's
 * report as they happen. finish() stops a running song so it gets scored, destroys the App, copies
 * the log with the user folder masked and hands over the audio take; writeJson() serializes the
 * rest.
 */
#include "app/headless_runner.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "app/headless_devices.h"
#include "gaze/intelligaze_runtime.h"
#include "platform/json_writer.h"

namespace sorvane {
namespace {

// Collects the report while the App runs. Notes come from the main thread
// and, in a threaded run, from MyThread too: one lock keeps the lists whole.
class ReportEvents final : public AppEvents {
 public:
  // The report is the session's report_, which is declared before events_ and so outlives this
  // sink.
  explicit ReportEvents(PlayReport& r) : r_(r) {}
  // commandName() and sourceName() turn the enums into the strings the JSON carries.
  void commandHandled(int64_t tMs, const Command& c) override {
    std::lock_guard<std::mutex> lock(mutex_);
    r_.commands.push_back({tMs, commandName(c.kind), sourceName(c.source), c.text, c.value});
  }
  void buttonFired(int64_t tMs, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    r_.dwellFires.push_back({tMs, name});
  }
  void pageOpened(int64_t tMs, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    r_.pages.push_back({tMs, name});
  }
  void noteSent(int64_t tMs, bool on, int channel, int note, int velocity, NoteSource source) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Fields go in PlayReport::Note's order (note, velocity, channel), not the callback's
    // (channel, note, velocity); the source is kept as its enum number.
    r_.notes.push_back({tMs, on, note, velocity, channel, static_cast<int>(source)});
  }

 private:
  std::mutex mutex_;
  PlayReport& r_;
};

// Maps a stored source number back to its JSON name; Guide, and any number outside the four
// enumerators, falls through to "guide".
const char* noteSourceName(NoteSource s) {
  switch (s) {
    case NoteSource::Player: return "player";
    case NoteSource::Chord: return "chord";
    case NoteSource::Song: return "song";
    case NoteSource::Guide: break;
  }
  return "guide";
}

}  // namespace

// Takes the time of the first End event; without one, it takes the last element's time (not the
// largest) plus one second, or 1000 for an empty script. Example: events at 0, 200 and 750 with no
// End give 1750.
int64_t scriptEnd(const std::vector<ScriptEvent>& script) {
  for (const ScriptEvent& e : script)
    if (e.kind == ScriptEventKind::End) return e.tMs;
  return (script.empty() ? 0 : script.back().tMs) + 1000;
}

HeadlessSession::HeadlessSession(const PlayRun& run, Graphics& graphics, FrameHook onFrame)
    : run_(run),
      onFrame_(std::move(onFrame)),
      window_(run.width, run.height),
      intelliGaze_(makePlatformIntelliGazeRuntime()),
      events_(std::make_unique<ReportEvents>(report_)) {
  clock_.setSleepAdvances(false);
  // A threaded run uses real time so that MyThread, the audio thread and the script share one
  // clock; otherwise the ManualClock, which only tick() sets, makes the run repeatable.
  clockUsed_ = run.threaded ? static_cast<Clock*>(&steady_) : &clock_;
  audio_.keepTake(run.keepTake);
  if (run.takeSink) audio_.setTakeSink(run.takeSink);
  // The devices refer to this session's members and to the clock chosen above, so they are built
  // after clockUsed_ is set and before the App.
  devices_ = std::make_unique<AppDevices>(AppDevices{*clockUsed_, graphics, window_, audio_, midiOut_, midiIn_, eyeX_,
                                                     *intelliGaze_, osc_, log_, events_.get()});
  AppOptions options;
  options.folders = run.folders;
  options.threaded = run.threaded;
  options.settingsFile = run.settingsFile;
  options.instrument = run.instrument;
  options.flags.midi = run.midiOut;
  options.wallClock = run.wallClock;
  app_ = std::make_unique<App>(*devices_, options);
  app_->setup();
  if (run.threaded) {
    // MyThread runs the initial load; the run starts once it has.
    while (!app_->running() && !window_.closeRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The audio thread starts only after the load has finished and renders against the SteadyClock
    // until stopAudioThread().
    audioThread_ = std::thread([this] { renderInRealTime(); });
  } else {
    // Unthreaded, the load runs here on the caller's thread, before any tick.
    app_->runInitialLoad();
  }
  // The exercise is loaded through the same command dispatch the interface uses; with a mode given
  // and a song loaded, the mode is chosen and StopPlay with value 1 starts the song at time 0.
  if (!run.exercise.empty()) {
    Command load;
    load.kind = CommandKind::LoadSong;
    load.text = run.exercise;
    app_->dispatch(load);
    if (!run.mode.empty() && app_->songRun().hasSong()) {
      // Any mode other than "practice" or "memory", including "rhythm", selects PlayWithRhythm.
      app_->selectMode(run.mode == "practice" ? ExerciseMode::PracticeWithoutRhythm
                                 : run.mode == "memory" ? ExerciseMode::MemoryGame
                                                        : ExerciseMode::PlayWithRhythm);
      Command start;
      start.kind = CommandKind::StopPlay;
      start.value = 1;
      app_->dispatch(start);
    }
  }
  // A threaded run's script starts now, whatever the load took.
  startUs_ = steady_.micros();
}

HeadlessSession::~HeadlessSession() { finish(); }

// Gaze goes straight to the scripted tracker, stamped 1 ms past the clock's current millisecond;
// the other kinds reach the App as input, with coordinates truncated to int.
void HeadlessSession::feed(const ScriptEvent& e) {
  App& app = *app_;
  const int x = static_cast<int>(e.x), y = static_cast<int>(e.y);
  switch (e.kind) {
    case ScriptEventKind::Gaze:
      eyeX_.deliver(e.x, e.y, static_cast<double>(clockUsed_->millis()) + 1.0);
      break;
    case ScriptEventKind::Mouse:
      app.mouseMoved(x, y);
      break;
    case ScriptEventKind::Click:
      app.mousePressed(x, y, 0, e.alt);
      break;
    case ScriptEventKind::Key:
      app.keyPressed(e.key, e.alt);
      // A Key event is a full press and release within the same millisecond.
      app.keyReleased(releasedKey(e.key));
      break;
    case ScriptEventKind::KeyDown:
      app.keyPressed(e.key, e.alt);
      break;
    case ScriptEventKind::KeyUp:
      app.keyReleased(releasedKey(e.key));
      break;
    case ScriptEventKind::End:
      break;
  }
}

// Renders up to the sample that matches the SteadyClock's reading, about once a millisecond, until
// audioStop_ is set. Multiplying before dividing keeps precision: at 48000 Hz, 2,500,000 µs gives
// sample 120000.
void HeadlessSession::renderInRealTime() {
  while (!audioStop_.load(std::memory_order_acquire)) {
    audio_.renderUntil(steady_.micros() * audio_.sampleRate() / 1000000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void HeadlessSession::stopAudioThread() {
  // Returns at once when no thread was started or it has already been joined, so finish() and the
  // destructor can both call it.
  if (!audioThread_.joinable()) return;
  audioStop_.store(true, std::memory_order_release);
  audioThread_.join();
}

void HeadlessSession::tick(int64_t ms) {
  const int64_t us = ms * 1000;
  if (run_.threaded) {
    // Real time: wait for the millisecond; MyThread runs its own passes.
    while (steady_.micros() < startUs_ + us) std::this_thread::sleep_for(std::chrono::microseconds(200));
  } else {
    // Unthreaded, the ManualClock jumps exactly to this millisecond, so every step below sees the
    // same time.
    clock_.setMicros(us);
  }
  while (next_ < run_.script.size() && run_.script[next_].tMs <= ms) feed(run_.script[next_++]);
  // Unthreaded, MyThread's pass runs here, after the input and once per millisecond.
  if (!run_.threaded) app_->runPass();
  // nextFrameUs_ advances by the frame period from 0. With a 33333 µs period, frames fall at 0, 34
  // and 67 ms.
  if (us >= nextFrameUs_) {
    app_->update();
    app_->draw();
    ++report_.frames;
    // The hook sees each frame after draw and before afterDraw.
    if (onFrame_) onFrame_(report_.frames);
    app_->afterDraw();
    nextFrameUs_ += window_.framePeriodMicros();
  }
  // At 48000 Hz, tick 10 renders up to sample 480.
  if (!run_.threaded) audio_.renderUntil(us * audio_.sampleRate() / 1000000);
}

void HeadlessSession::advanceTo(int64_t ms) {
  // After finish() has reset the App this does nothing. lastMs_ only grows, so repeated calls
  // continue from the last millisecond ticked and never replay time.
  if (!app_) return;
  while (lastMs_ < ms && !window_.closeRequested()) tick(++lastMs_);
}

PlayReport& HeadlessSession::finish() {
  if (!app_) return report_;
  stopAudioThread();  // before the exit closes the device it renders
  report_.endMs = clockUsed_->millis();
  report_.loadedSong = app_->loadedSong();
  // A run still going at the end of the script is stopped, which scores it.
  if (app_->songRun().hasSong()) {
    if (app_->songRun().snapshot().playing) {
      Command stop;
      stop.kind = CommandKind::StopSong;
      app_->dispatch(stop);
      app_->update();
      // Threaded, MyThread's clock pass applies the stop: wait for it (bounded).
      for (int i = 0; run_.threaded && i < 10000 && app_->songRun().snapshot().playing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        app_->update();
      }
    }
    // The score fields are read only when a song was loaded; otherwise scored stays false and
    // writeJson leaves the score out.
    report_.scored = app_->songRun().snapshot().resultAvailable;
    report_.score = app_->songRun().result();
    report_.timingChart = app_->songRun().scoreFiles().chart;
    report_.scoreHistory = app_->songRun().scoreFiles().history;
  }
  // Destroying the App runs its exit; the log is read afterwards, so lines logged during the exit
  // are included.
  app_.reset();
  // The scratch user folder differs from run to run; the report does not.
  const std::string& user = run_.folders.user;
  for (std::string line : log_.lines()) {
    // The guard keeps an empty folder path from matching everywhere. Example: with user "/tmp/u/",
    // "/tmp/u/x.csv" becomes "<user folder>/x.csv".
    for (size_t at; !user.empty() && (at = line.find(user)) != std::string::npos;)
      line.replace(at, user.size(), "<user folder>/");
    report_.log.push_back(std::move(line));
  }
  report_.take = audio_.releaseTake();
  report_.takeRate = audio_.sampleRate();
  return report_;
}

// After this finish(), the session's destructor calls finish() again, which returns at once
// because the App is gone.
PlayReport runHeadless(const PlayRun& run, Graphics& graphics, const FrameHook& onFrame) {
  HeadlessSession session(run, graphics, onFrame);
  session.advanceTo(scriptEnd(run.script));
  return session.finish();
}

// Writes one object: notes, commands, dwellFires, pages and log always; score only when scored;
// timingChart and scoreHistory only when non-empty; then song, endMs and frames, followed by a
// newline.
void PlayReport::writeJson(std::ostream& out) const {
  JsonWriter w(out);
  w.beginObject();
  w.key("notes");
  w.beginArray();
  for (const Note& n : notes) {
    w.beginObject();
    w.field("t_ms", n.tMs);
    w.field("on", n.on);
    w.field("note", n.note);
    w.field("velocity", n.velocity);
    w.field("channel", n.channel);
    w.field("source", noteSourceName(static_cast<NoteSource>(n.source)));
    w.endObject();
  }
  w.endArray();
  w.key("commands");
  w.beginArray();
  for (const CommandEntry& c : commands) {
    w.beginObject();
    w.field("t_ms", c.tMs);
    w.field("command", c.name);
    w.field("source", c.source);
    w.field("value", c.value);
    // An empty text is left out rather than written as an empty string.
    if (!c.text.empty()) w.field("text", c.text);
    w.endObject();
  }
  w.endArray();
  // dwellFires and pages share one shape and differ only in the key that holds the name.
  const auto named = [&](const char* key, const std::vector<Named>& list, const char* field) {
    w.key(key);
    w.beginArray();
    for (const Named& n : list) {
      w.beginObject();
      w.field("t_ms", n.tMs);
      w.field(field, n.name);
      w.endObject();
    }
    w.endArray();
  };
  named("dwellFires", dwellFires, "button");
  named("pages", pages, "page");
  w.key("log");
  w.beginArray();
  for (const std::string& line : log) w.value(line);
  w.endArray();
  if (scored) {
    w.key("score");
    w.beginObject();
    w.field("matched", score.matched);
    w.field("scorable", score.scorable);
    w.field("lateCount", score.lateCount);
    w.field("earlyCount", score.earlyCount);
    w.field("lateDeviation", static_cast<double>(score.lateDeviation));
    w.field("earlyDeviation", static_cast<double>(score.earlyDeviation));
    w.field("accuracy", static_cast<double>(score.accuracy));
    w.field("temporalAccuracy", static_cast<double>(score.temporalAccuracy));
    w.field("wrongNotes", score.wrongNotes);
    w.field("totalScore", static_cast<double>(score.totalScore));
    w.endObject();
  }
  if (!timingChart.empty()) w.field("timingChart", timingChart);
  if (!scoreHistory.empty()) w.field("scoreHistory", scoreHistory);
  w.field("song", loadedSong);
  w.field("endMs", endMs);
  w.field("frames", frames);
  w.endObject();
  out << "\n";
}

}  // namespace sorvane
