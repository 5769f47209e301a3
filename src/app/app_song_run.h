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
#include <vector>

#include "app/app_keyboard.h"
#include "app/app_play.h"
#include "app/app_songs.h"
#include "app/keyboard_modes.h"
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
  // What a run reads and changes of the rest of the application; all must
  // outlive this object.
  struct Peers {
    AppSound& sound;
    AppPlay& play;
    AppSongs& songs;        // the catalog and the loader, whose records the run reads
    AppKeyboard& keyboard;  // a song sets the transposition
    KeyboardModes& modes;   // the guides, slave mode, the guide lead
    const ParameterRecord& record;
    const TextSettings& text;
    const UiContext& ui;
  };

  // `chosen` runs after a song was chosen or free play came back (a choice
  // was made on a page: every button's progress starts afresh).
  AppSongRun(const Clock& clock, Peers peers, MidiOutput& midiOut, Log& log, ScoreArchive& archive,
             WallClock wallClock, std::function<void()> chosen);
  ~AppSongRun();

  // The song commands: LoadSong, PlayFree, and the run's requests
  // (StopPlay, StopSong, TempoStep, Seek, ReloadExercise, TogglePause,
  // SlaveNoteStep, ProgressStep, X5Set, JustNew, UndoNote), which act at once
  // with a song loaded and otherwise wait here (the latest 16) until one is.  [main]
  void handle(const Command& command);
  // The catalog's practice mode.  [main]
  void selectMode(ExerciseMode mode);
  bool hasSong() const { return hasSong_; }
  // Requests waiting for a song.  [main]
  const std::vector<Command>& pendingRequests() const { return pending_; }
  // The song's shortest note in quarters (1 without a song): the guide lead's top.
  float shortestNote() const;

  void clockPass() { session_.clockPass(); }  // [MyThread]
  // Per frame, before the pages: the switches reach the session, the run
  // reaches the keyboard.  [main]
  void update();
  // What the note dwell buttons follow from the run: its practice mode (the
  // memory game plays through them), the unscored-now flag, and whether the
  // keyboard takes the gaze at all (`offered`: no page covers it).  [main]
  void showNoteButtons(bool offered);
  // Last in a frame: whether the gaze may play (AppPlay::blockPlay) with an
  // open page (`pageOpen`), a paused run, or a run with rhythm not started.  [main]
  void blockPlay(bool pageOpen);
  // With a song loaded only (the frame asks hasSong() first).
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
  void loadSong(const std::string& path);
  void playFree();
  // The records hold a song loaded from `path`; or none (free play).
  void songLoaded(const std::string& path, const ExerciseSettings& settings, double songLength);
  void freePlay();
  void request(const Command& command);
  // A request to the loaded song's session (only with a song loaded).
  void run(const Command& command);
  // The volume page's levels, the keyboard modes, "settings.txt" and the
  // stored values that the session reads.
  SessionControls sessionControls() const;

  Peers peers_;
  AppSound& sound_;
  AppPlay& play_;
  std::function<void()> chosen_;
  std::vector<Command> pending_;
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
