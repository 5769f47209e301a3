#pragma once
// AppSongRun: a loaded song's run in the application. Owns the song session
// (clock, practice mode, score), its host on the engine and the note output,
// the recorder that hands the player's notes to the session, and the
// guidance drawing. App forwards the song commands here, calls clockPass()
// from MyThread, update() and draw() every frame.
//
// A run that reaches the end of the song with a score leaves its timing
// chart and a history line in the user folder (ScoreArchive); the chart is
// also drawn below the end-of-run summary while that shows.
//
// Threads: clockPass() [MyThread]; everything else [main]. What the session
// asks of the application from MyThread (a layout change) is stored in an
// atomic and applied in update().

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "app/app_play.h"
#include "app/app_sound.h"
#include "app/score_archive.h"
#include "app/song_session_adapters.h"
#include "instrument/guidance_view.h"
#include "instrument/timing_chart_view.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/midi_ports.h"
#include "songs/song_session.h"
#include "ui/command.h"

namespace sorvane {

class AppSongRun {
 public:
  // Seconds since the epoch, for the date of a scored run.
  using WallClock = std::function<long long()>;

  // The records and the archive must outlive this object; the loader fills the records.
  AppSongRun(const Clock& clock, AppSound& sound, AppPlay& play, MidiOutput& midiOut, Exercise& exercise,
             ExerciseSettings& settings, MidiSong& song, Log& log, ScoreArchive& archive, WallClock wallClock);
  ~AppSongRun();

  // A song was loaded into the records from `path` (or the keyboard went back to free play).  [main]
  void songLoaded(const std::string& path, const ExerciseSettings& settings, double songLength);
  void freePlay();
  bool hasSong() const { return hasSong_; }

  // The song commands: StopPlay, StopSong, TempoStep, Seek, TogglePause,
  // SlaveNoteStep, ProgressStep, X5Set, JustNew, UndoNote.  [main]
  void handle(const Command& command);
  void selectMode(ExerciseMode mode) { session_.selectMode(mode); }

  void clockPass() { session_.clockPass(); }  // [MyThread]
  // Per frame, before the pages.  [main]
  // `controls`: the application's switches (x5 is kept here); `visualGuide`: "Visual Guide".
  void update(SessionControls controls, bool visualGuide);
  void draw(Graphics& g, const GuidanceViewState& v) const;
  // The last run's timing chart while its end-of-run summary shows; over the page's buttons.
  void drawTimingChart(Graphics& g, int64_t now) const;
  const SongSnapshot& snapshot() const { return snapshot_; }
  ScoreResult result() const { return session_.result(); }
  // The files the last scored run wrote (empty paths when none).
  const ScoreArchive::Written& scoreFiles() const { return scoreFiles_; }
  // True once after a scored run was recorded (the catalog's stars change).
  bool takeRecorded() { return std::exchange(recorded_, false); }

 private:
  void recordRun();

  AppSound& sound_;
  AppPlay& play_;
  Log& log_;
  const Exercise& exercise_;
  const MidiSong& song_;
  ScoreArchive& archive_;
  WallClock wallClock_;
  EngineSessionHost host_;
  SongSession session_;
  SessionRecorder recorder_;
  GuidanceView view_;
  SongSnapshot snapshot_;
  std::atomic<int> pendingLayout_{-1};
  bool gazePlaying_ = true;
  bool x5_ = false;
  bool hasSong_ = false;
  unsigned keysVersion_ = 0;
  std::string songPath_;
  int64_t recordedEnd_ = -1;  // endMillis of the run recorded last
  bool recorded_ = false;
  TimingChart chart_;
  int64_t chartEnd_ = -1;     // endMillis of the run chart_ shows
  ScoreArchive::Written scoreFiles_;
};

}  // namespace sorvane
