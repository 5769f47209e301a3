// SongSession's core: construction, the records of a loaded song, the
// controls, the mode choice, the per-frame and per-gesture dispatch to the
// modes, and the guide notes every mode sounds. The clock, the run with
// rhythm, practice, the memory game and the snapshot have files of their own
// (song_session_*.cpp).

#include "songs/song_session.h"

#include <algorithm>
#include <vector>

namespace sorvane {

// Gestures map to recorded key indexes: key 0 gives 1, semitone key 2 gives -2, a rest gives
// kRestKey, and both Centre and Other give kCentreKey.
int PlayerGesture::keyIndex() const {
  switch (kind) {
    case Kind::Key: return key + 1;
    case Kind::Semitone: return -key;
    case Kind::Rest: return kRestKey;
    default: return kCentreKey;
  }
}

SongSession::SongSession(const Clock& clock, SongSessionHost& host, Exercise& exercise,
                         ExerciseSettings& settings, MidiSong& song)
    : clock_(clock), host_(host), ex_(exercise), set_(settings), song_(song) {
  // Reserving kMaxPlayedNotes up front means recording up to that many notes never reallocates.
  played_.reserve(kMaxPlayedNotes);
  scratch_.reserve(kMaxPlayedNotes);
}

void SongSession::exerciseLoaded() {
  Lock lk(mutex_);
  playing_ = stopPlay_ = paused_ = firstPass_ = false;
  position_ = -1000;
  progress_ = 0;
  // Only plain resets and copies from the settings follow; tempo_ and referenceTempo_ must be set
  // before the two tempo calls below, which read them.
  startMillis_ = static_cast<int64_t>(set_.runStartMillis);
  tempo_ = set_.tempoFloat;
  referenceTempo_ = set_.referenceTempo;
  playingTempoBase_ = set_.playingTempoBase;
  setSecondsPerQuarter(tempo_);
  followTempoWithAudio();
  nextTempoChange_ = 0;
  currentLayout_ = 0;
  previousLoop_ = -1000;
  audioStarted_ = ritenuto_ = soloNow_ = freePart_ = unscoredNow_ = false;
  // Bumping keysVersion_ tells snapshot readers to copy the key state again.
  keys_ = ex_.keyState;
  ++keysVersion_;
  guide_ = GuideSnapshot{};
  lastGuided_ = -1;
  guideNote_ = 1000;
  guideChord_ = -1;
  counter_ = progressValue_ = 0;
  memorySpan_ = set_.memorySpan;
  memoryState_ = MemoryState::Correct;
  justNew_ = feedbackPending_ = false;
  feedback_ = MemoryFeedback::None;
  played_.clear();
  resultAvailable_ = false;
  result_ = ScoreResult{};
  timings_.clear();
  // guideNote_ and guideChord_ were just set to these values, so this call returns without
  // sounding anything.
  switchGuideNote(1000, -1);
  setExpected(-1, -1);
}

void SongSession::setControls(const SessionControls& c) {
  Lock lk(mutex_);
  c_ = c;
}

void SongSession::selectMode(ExerciseMode mode) {
  Lock lk(mutex_);
  mode_ = mode;
  counter_ = progressValue_ = 0;
  // Practice switches the visual guide on; the other modes leave it as it was.
  if (mode == ExerciseMode::PracticeWithoutRhythm) visualGuide_ = true;
  if (mode == ExerciseMode::MemoryGame) {
    // switchGuideNote sounds notes only while audioGuide is set, so the demonstration needs it.
    c_.audioGuide = true;
    resultAvailable_ = false;
    // The span is the larger of notesPerStep + 1 and 2, capped by the melody length: notesPerStep
    // 1 gives 2, 4 gives 5, and a three-entry melody caps it at 3.
    memorySpan_ = static_cast<int>(
        std::min<size_t>(ex_.melody.size(), static_cast<size_t>(std::max(c_.notesPerStep + 1, 2))));
  }
}

void SongSession::setVisualGuide(bool on) {
  Lock lk(mutex_);
  visualGuide_ = on;
}

void SongSession::update() {
  Lock lk(mutex_);
  if (c_.freePlay || !ex_.loaded) return;
  const int64_t now = clock_.millis();
  // The audio starts the audio offset before position 0; the song marker goes out once per run.
  if (playing_ && mode_ != ExerciseMode::MemoryGame && stopPlay_ && !audioStarted_ && !songStartSent_) {
    // An audioOffsetMilliQuarters of 500 gives lead -0.5, so the marker goes out once the position
    // reaches -0.5 quarters; a run already past 16 quarters sends none.
    const double lead = -set_.audioOffsetMilliQuarters / 1000.0;
    if (position_ >= lead && position_ < 16) {
      host_.controlChange(1, 115, 127);
      songStartSent_ = true;
      // Without loaded audio, audioStarted_ stays false, so clockPass never feeds the audio the
      // song position.
      if (host_.audioLoaded()) {
        audioStarted_ = true;
        // Where the song is now, before the first block is fed: the clock
        // pass publishes it only from now on.
        host_.followSongPosition(position_);
        host_.startAudio(true);
      }
    }
  }
  // A rhythm run ends only after the last entry (and the accompaniment) is passed and any
  // recording has finished playing.
  if (playing_ && mode_ == ExerciseMode::PlayWithRhythm && pastEnd() &&
      (host_.audioFinished() || !host_.audioLoaded())) {
    stopRun(true);
    endMillis_ = now;
    // Clearing stopPlay_ lets the snapshot show the Stop/Play toggle as off.
    stopPlay_ = false;
    host_.setSongRunning(false);
  }
  switch (mode_) {
    case ExerciseMode::PlayWithRhythm:
      if (playing_) {
        freePartCheck();
        // playing_ is tested again so guideRhythm runs only when freePartCheck left the run going.
        if (playing_) guideRhythm();
      }
      break;
    case ExerciseMode::PracticeWithoutRhythm:
      if (stopPlay_ && slaving() && counter_ == 0 && !ex_.melody.empty()) {
        // In slave mode, a practice that starts at counter 0 is moved to the first step once.
        counter_ = progressValue_ = 1;
        slaveCounterChanged();
      }
      if (stopPlay_) guidePractice(counter_);
      break;
    case ExerciseMode::MemoryGame:
      if (playing_) {
        memoryDemonstration();
      } else {
        memoryFeedback();
        // Between demonstrations the guide is hidden but keeps pointing at the entry due next.
        guide_.active = false;
        guide_.entry = counter_;
      }
      break;
  }
}

void SongSession::playerGesture(const PlayerGesture& g) {
  Lock lk(mutex_);
  if (c_.freePlay || !ex_.loaded) return;
  const int64_t now = clock_.millis();
  // One gesture can start several player notes (a power chord, a chord key):
  // it is one answer, not several.
  if (g.keyIndex() == lastGestureKey_ && now == lastGestureMillis_) return;
  // The same key index within the same millisecond counts once; a different key in that
  // millisecond is a new answer.
  lastGestureKey_ = g.keyIndex();
  lastGestureMillis_ = now;
  switch (mode_) {
    case ExerciseMode::PlayWithRhythm:
      // Notes are recorded only while the run advances and the position is in neither an unscored
      // nor a solo part.
      if (playing_ && !paused_ && !unscoredNow_ && !soloNow_)
        recordPlayedNote(played_, PlayedNote{g.keyIndex(), static_cast<float>(position_)});
      break;
    case ExerciseMode::PracticeWithoutRhythm:
      if (stopPlay_) practiceGestureLocked(g);
      break;
    case ExerciseMode::MemoryGame:
      // Every non-rest gesture stamps lastGazeNote_, even during a demonstration; only when the
      // demonstration has stopped is it judged as an answer.
      if (g.kind != PlayerGesture::Kind::Rest) lastGazeNote_ = now;
      if (!playing_) memoryGestureLocked(g);
      break;
  }
}

// Entries out of range never match, and neither does Other, although keyIndex records Other as the
// centre key.
bool SongSession::correctFor(const PlayerGesture& g, int entry) const {
  if (entry < 0 || entry >= static_cast<int>(ex_.melody.size())) return false;
  const int k = ex_.melody[static_cast<size_t>(entry)].keyIndex;
  switch (g.kind) {
    case PlayerGesture::Kind::Centre: return k == kCentreKey;
    case PlayerGesture::Kind::Key: return g.key + 1 == k;
    case PlayerGesture::Kind::Semitone: return -g.key == k;
    case PlayerGesture::Kind::Rest: return k == kRestKey;
    default: return false;
  }
}

const KeyLayout* SongSession::currentKeyLayout() const {
  if (ex_.layouts.empty()) return nullptr;
  const int last = static_cast<int>(ex_.layouts.size()) - 1;
  // An out-of-range layout index is clamped: with three layouts, 5 gives layout 2.
  return &ex_.layouts[static_cast<size_t>(std::clamp(currentLayout_, 0, last))];
}

// Chord index of an entry's key, -1 when it is no chord key.
int SongSession::chordOfEntry(int entry) const {
  const std::vector<ExerciseNote>& m = ex_.melody;
  if (entry < 0 || entry >= static_cast<int>(m.size())) return -1;
  const int k = m[static_cast<size_t>(entry)].keyIndex;
  // With 3 chords, key index 2 gives chord 1, while 4, a semitone (negative) or a rest gives -1.
  return k > 0 && k <= static_cast<int>(set_.chords.size()) ? k - 1 : -1;
}

// MIDI note of a melody entry's target (1000 for a rest or no note).
int SongSession::midiNoteOf(int entry) const {
  const std::vector<ExerciseNote>& m = ex_.melody;
  // A centre entry repeats the note before it.
  while (entry > 0 && m[static_cast<size_t>(entry)].keyIndex == kCentreKey) --entry;
  // A centre entry at index 0 stays a centre entry and so yields 1000 below.
  if (entry < 0 || entry >= static_cast<int>(m.size())) return 1000;
  const int k = m[static_cast<size_t>(entry)].keyIndex;
  const KeyLayout* l = currentKeyLayout();
  if (k == kRestKey || k == kCentreKey || !l) return 1000;
  // Chord keys take precedence: with 2 chords, key index 2 sounds chords[1].triggerNote and never
  // reaches the layout offsets.
  if (k > 0 && k <= static_cast<int>(set_.chords.size())) return set_.chords[static_cast<size_t>(k - 1)].triggerNote;
  const size_t o = static_cast<size_t>(k > 0 ? k - 1 : -k - 1);
  if (o >= l->offsets.size()) return 1000;
  // Key index 3 uses offsets[2]; semitone -2 uses offsets[1] plus one, so it lies a semitone above
  // key 2's note.
  return l->offsets[o] + l->root + c_.transpose + (k < 0 ? 1 : 0);
}

// The old note or chord is released before the new one is struck, so a repeat with `again` sounds
// anew; it is released even when the audio guide is off.
void SongSession::switchGuideNote(int note, int chord, bool again) {
  if (note == guideNote_ && chord == guideChord_ && !again) return;
  const auto each = [&](int n, int ch, bool on) {
    if (n == 1000) return;
    if (ch >= 0 && ch < static_cast<int>(set_.chords.size())) {
      for (int x : set_.chords[static_cast<size_t>(ch)].notes) on ? host_.guideNoteOn(x) : host_.guideNoteOff(x);
    } else {
      on ? host_.guideNoteOn(n) : host_.guideNoteOff(n);
    }
  };
  each(guideNote_, guideChord_, false);
  guideNote_ = note;
  guideChord_ = chord;
  if (c_.audioGuide) each(note, chord, true);
}

// The host hears only real changes of the pair.
void SongSession::setExpected(int first, int second) {
  if (first == expected_[0] && second == expected_[1]) return;
  expected_[0] = first;
  expected_[1] = second;
  host_.setExpectedNotes(first, second);
}

ScoreResult SongSession::result() const {
  Lock lk(mutex_);
  return result_;
}

RunTimings SongSession::timings() const {
  Lock lk(mutex_);
  return timings_;
}

}  // namespace sorvane
