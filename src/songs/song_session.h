#pragma once
// SongSession: one owner of a song run. It keeps the playback clock (the
// position in quarters, count-down, ritenuto, tempo map, accompaniment and
// metronome notes, layout changes), the practice mode (play with rhythm,
// practice without rhythm, memory game) with its guidance, and the score.
// Once per frame it publishes one SongSnapshot value for the pages and the
// guidance drawing.
//
// Owned by the application object next to the song records it plays
// (Exercise, ExerciseSettings, MidiSong), which the exercise loader fills on
// the main thread while no run is going; exerciseLoaded() then takes them over.
//
// Threads: clockPass() runs on MyThread about a thousand times a second. Run
// control, controls, update() and snapshot() run on the main thread. Player
// gestures come from the thread that played the note (main for the mouse,
// MyThread for the tracker). All state is guarded by one mutex that is never
// held across file access or waiting; clockPass only tries it and skips the
// pass when main holds it (the next pass catches up, since the position
// advances by the time since the last pass), so the clock never waits. The
// clock pass allocates nothing: the played-notes list and the scoring scratch
// are reserved at construction.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "settings/exercise_mode.h"
#include "songs/exercise_data.h"
#include "songs/midi_song.h"
#include "songs/song_score.h"
#include "songs/song_session_host.h"

namespace sorvane {

// The memory game's judgement of the answer so far.
enum class MemoryState {
  Wrong,             // the last note was not the one demonstrated
  Correct,           // every note so far was right
  SequenceRepeated,  // the whole demonstrated sequence was repeated
  MelodyComplete,    // the sequence was the whole melody
};

// Feedback marks of the memory game.
enum class MemoryFeedback { None, Correct, SequenceDone, MelodyDone, Wrong };

// What the player's note logic did, for recording and answer checking.
struct PlayerGesture {
  enum class Kind { Centre, Key, Semitone, Rest, Other };
  Kind kind = Kind::Other;
  int key = 0;  // Key: 0-based key number; Semitone: semitone key number 1..N
  // Key index as recorded: 0 centre (and anything else), key + 1, -semitone, 1000 rest.
  int keyIndex() const;
};

// The application controls the session reads. [main] sets them whole.
struct SessionControls {
  int metronomeVolume = 6;       // 0..10
  int accompanimentVolume = 3;   // 0..10
  bool midiOut = false;
  bool metronomeToMidi = false;
  int transpose = 0;
  bool freePlay = true;          // the catalog's "Play Free" entry is selected
  int notesPerStep = 1;          // 1..15
  bool x5 = false;
  bool audioGuide = true;
  bool playWithRobot = false;    // settings key "playWithRobot"
  float guideLead = 0.125f;      // quarters
  bool slaveMode = false;        // practice: the arrow keys step through the notes
};

// The guidance in key indexes; the view turns them into screen points.
struct GuideSnapshot {
  bool active = false;
  int entry = -1;            // melody entry guided now
  int target = kRestKey;     // its key index
  int previousTarget = kRestKey;
  float moveFraction = 0;    // f: the point lies at (1 - f) target + f previous
  float remaining = 0;       // fraction of the entry still to play (ring)
  int lookAhead[3] = {0, 0, 0};
  int lookAheadCount = 0;
  bool nextMarked = false;   // the next target is marked and joined by a line
  int guideNote = 1000;      // the MIDI note the audio guide sounds, 1000 none
  float start = 0;           // the entry's start and duration, quarters
  float duration = 0;
};

struct SongSnapshot {
  bool loaded = false;
  ExerciseMode mode = ExerciseMode::PlayWithRhythm;
  bool freePlay = true;
  bool stopPlay = false;     // the "Stop/Play" toggle as the session leaves it
  bool paused = false;       // the "Pause" toggle as the session leaves it
  bool playing = false;
  double position = -1000;   // quarters
  float progress = 0;        // 0..1
  int countDown = 0;         // quarters still to count, shown while > 0
  float tempo = 80;          // current tempo; 0 shows a stopped run
  float effectiveTempo = 80; // 60 / seconds per quarter (slower under ritenuto)
  int currentLayout = 0;
  int metronomeVolume = 6;
  GuideSnapshot guide;
  bool unscoredNow = false;
  bool ritenuto = false;
  bool freePart = false;
  // Practice and memory game.
  int noteCounter = 0;
  int progressValue = 0;     // the Progress parameter
  int memorySpan = 2;
  MemoryState memoryState = MemoryState::Correct;
  MemoryFeedback feedback = MemoryFeedback::None;
  int64_t feedbackMillis = -1;
  int remainingInSequence = 0;
  bool demonstrating = false;
  bool justNew = false;
  bool controlsLocked = false;  // memory game: 4 s after a gaze note
  // Practice: the entry played last (or gone back to by Undo), and when.
  int practicePlayed = -1;
  int practicePlayedKey = 0, practicePlayedPreviousKey = 0;
  float practicePlayedDuration = 0;  // quarters
  int64_t practiceGestureMillis = 0;
  bool audioGuide = true;
  bool visualGuide = true;
  // Keys the instrument draws and plays; copy when keysVersion changes.
  KeyState keys;
  unsigned keysVersion = 0;
  // Texts.
  std::string title, composer;
  std::string lyrics;        // lyric lines at the left
  std::vector<std::string> noteLyrics;  // current entry's lyric first (highlighted), then up to three
  // The lyric boxes at the guide or feedback point: the lyric of the entry
  // the mode points at (practice: the one at the counter; memory: the one
  // demonstrated, or the one repeated last) and the lyric line at that
  // entry's start (with rhythm: at the position). `leftLyric`: practice, at
  // the left of the keyboard.
  std::string guideLyric, guideLine, leftLyric;
  bool resultAvailable = false;
  ScoreResult result;
  int64_t endMillis = -1;    // when the last run ended
  int melodyLength = 0;
  int countDownLength = 4;   // quarters; also the beats of a bar in the metronome views
  int firstKey = 0;          // key index of the first melody entry
  bool slaveMode = false;    // practice steps follow the arrow keys
};

// The text at the top of the instrument screen (empty in free play).
std::string informationText(const SongSnapshot& s, const std::string& instrumentName);

class SongSession {
 public:
  static constexpr size_t kMaxPlayedNotes = 8192;
  static constexpr int64_t kMemoryLockMillis = 4000;

  SongSession(const Clock& clock, SongSessionHost& host, Exercise& exercise, ExerciseSettings& settings,
              MidiSong& song);

  // The loader filled the records: a fresh, stopped session for them.  [main]
  void exerciseLoaded();
  void setControls(const SessionControls& c);  // [main]

  // The clock pass of the background loop.  [MyThread]
  void clockPass();
  // Per-frame work: audio start, end of run, guidance, lyric lines, memory
  // demonstration and feedback.  [main]
  void update();
  SongSnapshot snapshot() const;  // [main]

  // Run control.  [main]
  void startStop(bool on);         // the "Stop/Play" toggle changed
  void setPaused(bool on);         // "Pause" (play with rhythm only)
  void seek(int milliseconds);
  void setTempo(float bpm);        // Tempo parameter or OSC; 0 stops the clock
  void selectMode(ExerciseMode mode);
  void setVisualGuide(bool on);
  void undo();                     // practice without rhythm
  // Slave mode: the teacher's arrow keys step the note counter (+1 / -1).
  void slaveStep(int direction);
  void stepProgress(int direction);  // Progress arrows (+1 / -1); "x5" makes five steps
  void setProgress(int value);
  void justNew();                  // memory game: demonstrate the entries added last

  // The player's notes.  [main, MyThread]
  void playerGesture(const PlayerGesture& g);

  ScoreResult result() const;  // [main]
  // How each note of the last scored run fared.  [main]
  RunTimings timings() const;

 private:
  using Lock = std::unique_lock<std::mutex>;
  // Private members run with the lock held. Core (song_session.cpp): the
  // guide notes every mode sounds.
  const KeyLayout* currentKeyLayout() const;
  int chordOfEntry(int entry) const;
  int midiNoteOf(int entry) const;
  // `again`: sound the note anew even when it is the one sounding.
  void switchGuideNote(int note, int chord, bool again = false);
  void setExpected(int first, int second);
  bool correctFor(const PlayerGesture& g, int entry) const;
  // Clock (song_session_clock.cpp).
  void step();
  void accompanimentStep();
  void tempoMapStep();
  void metronomeStep(float loop);
  void layoutStep(float loop);
  bool crossed(float loop, float t) const { return loop >= t && (t > previousLoop_ || previousLoop_ > loop); }
  void lyricFlags();
  bool pastEnd() const;
  void setSecondsPerQuarter(double tempo);
  void followTempoWithAudio();
  // Run control and the guidance with rhythm (song_session_run.cpp).
  void startStopLocked(bool on);
  void stopRun(bool full);
  void scoreLocked();
  void resetKeyState();
  void allNotesOff();
  void resetTracks();
  void guideRhythm();
  void phraseStart(size_t entry);
  void freePartCheck();
  // Practice without rhythm and the Progress parameter (song_session_practice.cpp).
  void guidePractice(int entry);
  void practiceGestureLocked(const PlayerGesture& g);
  void setProgressLocked(int value);
  void slaveCounterChanged();
  bool slaving() const { return c_.slaveMode && mode_ == ExerciseMode::PracticeWithoutRhythm; }
  // Memory game (song_session_memory.cpp).
  void memoryDemonstration();
  void memoryFeedback();
  void memoryGestureLocked(const PlayerGesture& g);

  const Clock& clock_;
  SongSessionHost& host_;
  Exercise& ex_;
  ExerciseSettings& set_;
  MidiSong& song_;
  mutable std::mutex mutex_;

  // Guarded by mutex_.
  SessionControls c_;
  ExerciseMode mode_ = ExerciseMode::PlayWithRhythm;
  bool stopPlay_ = false, paused_ = false, playing_ = false, firstPass_ = false;
  int64_t startMillis_ = 0, lastTick_ = 0;
  double position_ = -1000, secondsPerQuarter_ = 0.75;
  float progress_ = 0;
  float tempo_ = 80, referenceTempo_ = 80, playingTempoBase_ = 80, ritenutoTempo_ = 80;
  size_t nextTempoChange_ = 0;
  float previousLoop_ = -1000;
  int currentLayout_ = 0;
  bool audioStarted_ = false, songStartSent_ = false, ritenuto_ = false, soloNow_ = false, freePart_ = false;
  bool unscoredNow_ = false;
  KeyState keys_;
  unsigned keysVersion_ = 0;
  // Guidance.
  bool visualGuide_ = true;
  GuideSnapshot guide_;
  int lastGuided_ = -1;
  int guideNote_ = 1000, guideChord_ = -1;
  int expected_[2] = {-1, -1};
  int robotNote_ = -1;
  // Practice and memory game.
  int counter_ = 0, progressValue_ = 0, memorySpan_ = 2;
  MemoryState memoryState_ = MemoryState::Correct;
  bool justNew_ = false, feedbackPending_ = false;
  int64_t lastGesture_ = -1000000, lastGazeNote_ = -1000000;
  int practicePlayed_ = -1;
  int64_t practiceGestureMillis_ = 0;
  int lastGestureKey_ = -1;
  int64_t lastGestureMillis_ = -1;
  MemoryFeedback feedback_ = MemoryFeedback::None;
  int64_t feedbackMillis_ = -1;
  // Score.
  std::vector<PlayedNote> played_;
  std::vector<PlayedNote> scratch_;
  ScoreResult result_;
  RunTimings timings_;
  bool resultAvailable_ = false;
  int64_t endMillis_ = -1;
};

}  // namespace sorvane
