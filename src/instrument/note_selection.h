#pragma once
// Note selection: the state machine that turns each gaze point into notes
// and expression. Entering a key starts its note at once; moving to another
// key moves the note there; outside the ring (or across the inner release
// band) releases it; the centre can replay it; the band between the centre
// and the ring gives vibrato from the gaze direction.
//
// Owned by the application object next to the NoteLayout it reads.
// selectNotes() is called by the background thread for tracker samples and by
// the main thread for the mouse and the note dwell buttons: one mutex lets
// only one call (and updateExpression) run at a time. The main thread changes
// the layout, `options` and `context` only while holding lock(), so a tracker
// sample never meets a layout half rebuilt. The public state fields are read
// by drawing on the main thread; they are atomics.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "gaze/gaze_point.h"
#include "instrument/note_layout.h"
#include "midi/note_output.h"
#include "platform/clock.h"
#include "settings/exercise_mode.h"

namespace sorvane {

// The toggles note selection reads.
struct SelectionOptions {
  bool replay = false;            // "Replay Same Note ON/OFF"
  bool distanceToVolume = false;  // "Distance to;Volume ON/OFF"
  bool smoothVelocity = false;    // "Smooth key;Velocity"
  bool chords = false;            // "chords"
  bool powerChords = false;       // "Power;Chords"
  bool third = true, fifth = true, seventh = false;
  bool dwellNotes = false;        // "Dwell Time;Notes"
  bool silenceErrors = false;     // "Silence Errors"
  int sensitivity = 2;            // "velocity;sensitivity" 1..3
};

// Song and page context, kept by the song clock, the practice modes and the pages.
struct SelectionContext {
  bool freePlay = true;
  ExerciseMode practiceMode = ExerciseMode::PlayWithRhythm;
  bool songRunning = false;
  bool playBlocked = false;       // the "Options" or "Catalog" page is open
  bool unscoredNow = false;       // every key counts as used
  int expectedNotes[2] = {-1, -1};
  int instrument = 0;             // catalog index of the user's instrument
  float frameRate = 30;           // frames per second, for velocity smoothing
};

// Where the gaze put the note: the centre disc, the expression band, a key,
// released (outside the ring or nothing yet) or a semitone key.
enum class NoteState { Centre, Band, Key, Released, Semitone };

class NoteSelector {
 public:
  NoteSelector(const Clock& clock, const NoteLayout& layout, NotePlayer& player);

  SelectionOptions options;   // [main] writes; read under the selection mutex
  SelectionContext context;   // [main] writes; read under the selection mutex

  // Runs the state machine on a gaze point in window pixels.  [main, MyThread]
  void selectNotes(float x, float y);
  void selectNotes(const GazePoint& p) { selectNotes(p.x, p.y); }
  // Held by the main thread while it changes the layout, `options` or `context`.  [main]
  std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }
  // Changes the song and page context under the selection mutex.  [main]
  template <typename F>
  void changeContext(F&& change) {
    std::lock_guard<std::mutex> hold(mutex_);
    change(context);
  }
  // An open page blocks playing.  [main]
  void setPlayBlocked(bool blocked) {
    if (context.playBlocked != blocked) changeContext([&](SelectionContext& c) { c.playBlocked = blocked; });
  }
  // How far past the sounding key's edge the gaze may stray and still hold
  // it, window pixels, as the gaze filter measures it; 0: 2 % of the window
  // height.  [any]
  std::atomic<float> holdPastEdge{0.0f};
  // Per-frame smoothing of velocity and vibrato and their output.  [main]
  void updateExpression();

  // Dwell-notes mode: a dwell button chose key index `key` (0 centre, k, -k).  [main]
  void chooseDwellKey(int key);
  // The 2 s play-out of a dwell choice ended: nothing chosen any more.  [main]
  void clearDwellKey();
  bool dwellNotesActive() const;
  int dwellKey() const { return dwellKey_.load(); }
  int64_t dwellTime() const { return dwellTime_.load(); }

  // State read by drawing and the song guidance.
  std::atomic<NoteState> noteState{NoteState::Released};
  std::atomic<NoteState> previousNoteState{NoteState::Released};
  std::atomic<int> lastEvent{2};
  std::atomic<int> currentKey{0};
  std::atomic<int> shownKey{0};
  std::atomic<int> soundingKey{0};
  std::atomic<bool> released{true};
  std::atomic<int> currentSemitone{-1};
  std::atomic<bool> replayArmed{false};
  std::atomic<float> gazeAngle{0};
  std::atomic<float> currentVelocity{70};
  std::atomic<float> targetVelocity{70};
  std::atomic<float> vibratoTarget{0};
  std::atomic<float> vibrato{0};
  float minVelocity() const;
  float maxVelocity() const;
  int currentNote() const { return currentNote_; }
  int thirdNote() const { return thirdNote_; }
  int fifthNote() const { return fifthNote_; }
  int seventhNote() const { return seventhNote_; }
  float noteVelocity() const { return noteVelocity_; }
  Point effectivePoint() const { return {effX_.load(), effY_.load()}; }

 private:
  void selectLocked(float x, float y);
  bool allowed(int note) const;
  bool replayClears() const;
  void on(int note, float velocity, NoteSource source);
  void off(int note, NoteSource source);
  void soundKey(int k);
  void computeChordTones(int k);
  void releaseSounding(bool forSemitone);
  void fullyRelease();
  void releaseHeldChordTones();
  bool semitoneStep(float x, float y);
  void releaseStep();
  void bandStep(const HitResult& hit);
  void centreStep();
  void keyStep(const HitResult& hit);
  HitResult holdSoundingKey(const HitResult& hit) const;
  void finalCheck();

  const Clock& clock_;
  const NoteLayout& layout_;
  NotePlayer& player_;
  std::mutex mutex_;

  // Guarded by mutex_.
  int currentNote_ = 0;
  int thirdNote_ = 0, fifthNote_ = 0, seventhNote_ = 0;
  // Which of the three chord tones were started and not yet released: a
  // semitone key leaves them sounding, and the next full release must still
  // find them even though a semitone is now the sounding key.
  bool thirdHeld_ = false, fifthHeld_ = false, seventhHeld_ = false;
  float noteVelocity_ = 70;
  bool soundingIsSemitone_ = false;
  int lastSentVibrato_ = 0;
  int lastSentVelocity_ = 0;

  std::atomic<int> dwellKey_{0};
  std::atomic<int64_t> dwellTime_{-1};
  std::atomic<float> effX_{-100}, effY_{-100};
};

}  // namespace sorvane
