#pragma once
// AppSongRun: a loaded song's run in the application. Owns the song session
// (clock, practice mode, score), its host on the engine and the note output,
// the recorder that hands the player's notes to the session, and the
// guidance drawing. App forwards the song commands here, calls clockPass()
// from MyThread, update() and draw() every frame.
//
// Threads: clockPass() [MyThread]; everything else [main]. What the session
// asks of the application from MyThread (a layout change) is stored in an
// atomic and applied in update().

#include <atomic>
#include <string>

#include "app/app_play.h"
#include "app/app_sound.h"
#include "instrument/guidance_view.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/midi_ports.h"
#include "songs/song_session.h"
#include "songs/song_session_adapters.h"
#include "ui/command.h"

namespace sorvane {

class AppSongRun {
 public:
  // The records must outlive this object; the loader fills them.
  AppSongRun(const Clock& clock, AppSound& sound, AppPlay& play, MidiOutput& midiOut, Exercise& exercise,
             ExerciseSettings& settings, MidiSong& song, Log& log);
  ~AppSongRun();

  // A song was loaded into the records (or the keyboard went back to free play).  [main]
  void songLoaded(const ExerciseSettings& settings, double songLength);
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
  const SongSnapshot& snapshot() const { return snapshot_; }
  ScoreResult result() const { return session_.result(); }

 private:
  AppPlay& play_;
  Log& log_;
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
};

}  // namespace sorvane
