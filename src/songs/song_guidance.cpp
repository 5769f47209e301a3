// SongSession's per-frame half: the guidance of the three practice modes,
// the player's gestures, the memory game and the published snapshot.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "songs/key_state.h"
#include "songs/song_session.h"

namespace sorvane {

namespace {

// Clamps the index into the list of layouts, so an index past either end falls back to the first
// or last layout. Example: with 3 layouts, index 5 gives layout 2 and index -1 gives layout 0.
// Returns null only when there are no layouts.
const KeyLayout* layoutAt(const Exercise& ex, int index) {
  if (ex.layouts.empty()) return nullptr;
  return &ex.layouts[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(ex.layouts.size()) - 1))];
}

}  // namespace

// MIDI note of a melody entry's target (1000 for a rest or no note).
int SongSession::midiNoteOf(int entry) const {
  // Centre entries walk back to the last real key before them. A centre entry at entry 0 stays a
  // centre entry and gives 1000. Key indices 1..chords.size() give that chord's trigger note. Any
  // other key k uses layout offset |k|-1 plus the root and transpose, and a negative k adds one
  // semitone. Example: k = -2 gives offsets[1] + root + transpose + 1.
  const std::vector<ExerciseNote>& m = ex_.melody;
  // A centre entry repeats the note before it.
  while (entry > 0 && m[static_cast<size_t>(entry)].keyIndex == kCentreKey) --entry;
  if (entry < 0 || entry >= static_cast<int>(m.size())) return 1000;
  const int k = m[static_cast<size_t>(entry)].keyIndex;
  const KeyLayout* l = layoutAt(ex_, currentLayout_);
  if (k == kRestKey || k == kCentreKey || !l) return 1000;
  if (k > 0 && k <= static_cast<int>(set_.chords.size())) return set_.chords[static_cast<size_t>(k - 1)].triggerNote;
  const size_t o = static_cast<size_t>(k > 0 ? k - 1 : -k - 1);
  if (o >= l->offsets.size()) return 1000;
  return l->offsets[o] + l->root + c_.transpose + (k < 0 ? 1 : 0);
}

// Unless `again` is set, asking for the note and chord already held does nothing. This keeps a
// held guide note from being cut and restarted on every frame.
void SongSession::switchGuideNote(int note, int chord, bool again) {
  if (note == guideNote_ && chord == guideChord_ && !again) return;
  // A chord index in range sounds or silences each note of that chord; otherwise only `n` is used.
  // The value 1000 stands for no note and is skipped.
  const auto each = [&](int n, int ch, bool on) {
    if (n == 1000) return;
    if (ch >= 0 && ch < static_cast<int>(set_.chords.size())) {
      for (int x : set_.chords[static_cast<size_t>(ch)].notes) on ? host_.guideNoteOn(x) : host_.guideNoteOff(x);
    } else {
      on ? host_.guideNoteOn(n) : host_.guideNoteOff(n);
    }
  };
  // The old note goes off before the new one is stored. The new note and chord are kept even when
  // the audio guide is off, but they sound only when it is on.
  each(guideNote_, guideChord_, false);
  guideNote_ = note;
  guideChord_ = chord;
  if (c_.audioGuide) each(note, chord, true);
}

void SongSession::setExpected(int first, int second) {
  // The host hears only changes, because this is called on every frame.
  if (first == expected_[0] && second == expected_[1]) return;
  expected_[0] = first;
  expected_[1] = second;
  host_.setExpectedNotes(first, second);
}

// Chord index of an entry's key, -1 when it is no chord key.
static int chordOfEntry(const std::vector<ExerciseNote>& m, const std::vector<ChordDef>& chords, int entry) {
  // Chord keys are 1-based key indices. Example: key 2 is chord 1, and key 0 or any negative key
  // gives -1.
  if (entry < 0 || entry >= static_cast<int>(m.size())) return -1;
  const int k = m[static_cast<size_t>(entry)].keyIndex;
  return k > 0 && k <= static_cast<int>(chords.size()) ? k - 1 : -1;
}

void SongSession::update() {
  Lock lk(mutex_);
  if (c_.freePlay || !ex_.loaded) return;
  const int64_t now = clock_.millis();
  // The audio starts the audio offset before position 0; the song marker goes out once per run.
  if (playing_ && mode_ != ExerciseMode::MemoryGame && stopPlay_ && !audioStarted_ && !songStartSent_) {
    const double lead = -set_.audioOffsetMilliQuarters / 1000.0;
    if (position_ >= lead && position_ < 16) {
      host_.controlChange(1, 115, 127);
      songStartSent_ = true;
      // `songStartSent_` is set whether or not audio is loaded, so there is no retry when the
      // audio arrives later in the same run.
      if (host_.audioLoaded()) {
        audioStarted_ = true;
        // Where the song is now, before the first block is fed: the clock
        // pass publishes it only from now on.
        host_.followSongPosition(position_);
        host_.startAudio(true);
      }
    }
  }
  // A rhythm run ends only once it is past the melody's end and the audio has also finished, or
  // there is no audio at all.
  if (playing_ && mode_ == ExerciseMode::PlayWithRhythm && pastEnd() &&
      (host_.audioFinished() || !host_.audioLoaded())) {
    stopRun(true);
    endMillis_ = now;
    stopPlay_ = false;
    host_.setSongRunning(false);
  }
  switch (mode_) {
    case ExerciseMode::PlayWithRhythm:
      if (playing_) {
        // freePartCheck can stop the run, so `playing_` is tested again before guiding.
        freePartCheck();
        if (playing_) guideRhythm();
      }
      break;
    case ExerciseMode::PracticeWithoutRhythm:
      // In slave mode the first entry counts as played right away. The counter starts at 1, so
      // slaveCounterChanged treats entry 0 as the one just played.
      if (stopPlay_ && slaving() && counter_ == 0 && !ex_.melody.empty()) {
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
        guide_.active = false;
        guide_.entry = counter_;
      }
      break;
  }
}

void SongSession::guideRhythm() {
  // `cur` is the last entry whose start minus the lead has been reached. The loop breaks at the
  // first entry not yet due, so the melody must be ordered by start. Example: with lead 0.5,
  // starts 0, 1, 2 and position 0.6, cur is 1.
  const std::vector<ExerciseNote>& m = ex_.melody;
  const float lead = c_.guideLead;
  int cur = -1;
  for (size_t i = 0; i < m.size(); ++i) {
    if (position_ >= m[i].start - lead) cur = static_cast<int>(i);
    else break;
  }
  GuideSnapshot& g = guide_;
  g.lookAheadCount = 0;
  // Before the first entry nothing is guided, and only solo makes the moment unscored.
  if (cur < 0) {
    g.active = false;
    unscoredNow_ = soloNow_;
    return;
  }
  ExerciseNote& e = ex_.melody[static_cast<size_t>(cur)];
  unscoredNow_ = e.unscored || soloNow_;
  // phraseStart sets the mark to 2, so each phrase is set up only once.
  if (e.phraseMark == 1) phraseStart(static_cast<size_t>(cur));
  g.active = true;
  g.entry = cur;
  g.start = e.start;
  g.duration = e.duration;
  g.target = e.keyIndex;
  g.previousTarget = cur > 0 ? m[static_cast<size_t>(cur - 1)].keyIndex : e.keyIndex;
  // During the lead only the visual guide moves. The guide note switches once per entry, when its
  // start is reached. A centre entry at 0 is skipped because it is only the lead-in.
  if (position_ >= e.start && cur != lastGuided_ && !(e.keyIndex == kCentreKey && cur == 0)) {
    switchGuideNote(midiNoteOf(cur), chordOfEntry(m, set_.chords, cur));
    lastGuided_ = cur;
  }
  g.guideNote = guideNote_;
  // The share of the lead still left before the entry starts: 1 at the start of the lead and 0 at
  // the start. Example: lead 0.5, start 2 and position 1.75 give 0.5.
  g.moveFraction = position_ < e.start && lead > 0 ? static_cast<float>((e.start - position_) / lead) : 0.0f;
  g.moveFraction = std::clamp(g.moveFraction, 0.0f, 1.0f);
  // The share of the duration left, counted to the end minus the lead; it is not clamped and goes
  // negative late. Example: start 2, duration 1, lead 0.5 and position 2 give 0.5.
  g.remaining = e.duration > 0 ? static_cast<float>((e.start + e.duration - lead - position_) / e.duration) : 0.0f;
  for (size_t j = static_cast<size_t>(cur) + 1; j < m.size() && g.lookAheadCount < 3; ++j)
    g.lookAhead[g.lookAheadCount++] = m[j].keyIndex;
  // The next entry is marked once under 0.2 seconds of this entry are left, and only when there is
  // a next entry.
  const double secondsLeft = g.remaining * e.duration * secondsPerQuarter_;
  g.nextMarked = g.lookAheadCount > 0 && secondsLeft < 0.2;
  const int next = cur + 1 < static_cast<int>(m.size()) ? cur + 1 : -1;
  // The expected notes are the current entry's and the next one's, or -1 at the last entry.
  setExpected(midiNoteOf(cur), next >= 0 ? midiNoteOf(next) : -1);
  // The practice robot hears the next note once, as the look-ahead appears.
  if (g.nextMarked && visualGuide_ && c_.playWithRobot && next >= 0) {
    const int k = m[static_cast<size_t>(next)].keyIndex;
    const int note = midiNoteOf(next);
    // `robotNote_` keeps the same pitch from being sent again. Centre, rest and unplayable entries
    // are never sent.
    if (k != kCentreKey && k != kRestKey && note != 1000 && note != robotNote_) {
      host_.midiNoteOn(16, note, 100);
      robotNote_ = note;
    }
  }
}

// Only the keys of the phrase that starts at `entry` stay active.
void SongSession::phraseStart(size_t entry) {
  // Setting the mark to 2 means the loop below stops at the next phrase mark of any kind. Held
  // player notes are released before the active keys change.
  ex_.melody[entry].phraseMark = 2;
  host_.releasePlayerNotes();
  const size_t n = keys_.used.size();
  clearKeyState(keys_, n, ex_.layouts, set_.activeAllNotes);
  // The keys of this entry and of each following entry up to the next marked one are set active.
  for (size_t j = entry; j < ex_.melody.size() && (j == entry || ex_.melody[j].phraseMark == 0); ++j)
    markEntryKey(keys_, ex_.melody[j].keyIndex);
  // With activeAllNotes every key ends up active again. The version bump tells snapshot readers
  // that the key state changed.
  if (set_.activeAllNotes) keys_.used.assign(n, true);
  ++keysVersion_;
}

// A "_freePart" line pauses the run at its start and resumes from its end.
void SongSession::freePartCheck() {
  for (const LyricLine& l : ex_.lyrics) {
    // The text must begin with "_freePart". Position counts as inside on [start, end).
    if (position_ < l.start || position_ >= l.end || l.text.compare(0, 9, "_freePart") != 0) continue;
    freePart_ = true;
    host_.setGazePlaying(false);
    stopRun(false);
    paused_ = true;
    // The run is paused and jumps to the line's end; only the first matching line is used.
    position_ = l.end;
    return;
  }
}

void SongSession::guidePractice(int entry) {
  const std::vector<ExerciseNote>& m = ex_.melody;
  GuideSnapshot& g = guide_;
  // Practice shows one entry at a time without motion: moveFraction 0, remaining 1, and never a
  // marked next entry.
  g.lookAheadCount = 0;
  if (entry < 0 || entry >= static_cast<int>(m.size())) {
    g.active = false;
    return;
  }
  g.active = true;
  g.entry = entry;
  g.start = m[static_cast<size_t>(entry)].start;
  g.duration = m[static_cast<size_t>(entry)].duration;
  g.target = m[static_cast<size_t>(entry)].keyIndex;
  g.previousTarget = entry > 0 ? m[static_cast<size_t>(entry - 1)].keyIndex : g.target;
  g.moveFraction = 0;
  g.remaining = 1;
  for (size_t j = static_cast<size_t>(entry) + 1; j < m.size() && g.lookAheadCount < 3; ++j)
    g.lookAhead[g.lookAheadCount++] = m[j].keyIndex;
  g.nextMarked = false;
  // A rest expects no note, so the value 1000 goes out as both expected notes.
  const int note = g.target == kRestKey ? 1000 : midiNoteOf(entry);
  setExpected(note, note);
  // `lastGuided_` is reset to -1 elsewhere (undo, slave steps, progress changes) so that the same
  // entry sounds again.
  if (entry != lastGuided_ && !(g.target == kCentreKey && entry == 0)) {
    switchGuideNote(note, chordOfEntry(m, set_.chords, entry));
    lastGuided_ = entry;
  }
  g.guideNote = guideNote_;
}

// ---------------------------------------------------------------- gestures

bool SongSession::correctFor(const PlayerGesture& g, int entry) const {
  // Key gestures are 0-based and melody keys 1-based: key 2 answers entry key 3. Semitone gesture
  // key 3 answers entry key -3. An entry out of range is never correct.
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

void SongSession::playerGesture(const PlayerGesture& g) {
  Lock lk(mutex_);
  if (c_.freePlay || !ex_.loaded) return;
  const int64_t now = clock_.millis();
  // One gesture can start several player notes (a power chord, a chord key):
  // it is one answer, not several.
  if (g.keyIndex() == lastGestureKey_ && now == lastGestureMillis_) return;
  lastGestureKey_ = g.keyIndex();
  lastGestureMillis_ = now;
  switch (mode_) {
    case ExerciseMode::PlayWithRhythm:
      // Notes are recorded only while the run is live and the moment is scored. When the list is
      // full, recordPlayedNote drops the note.
      if (playing_ && !paused_ && !unscoredNow_ && !soloNow_)
        recordPlayedNote(played_, PlayedNote{g.keyIndex(), static_cast<float>(position_)});
      break;
    case ExerciseMode::PracticeWithoutRhythm:
      if (stopPlay_) practiceGestureLocked(g);
      break;
    case ExerciseMode::MemoryGame:
      // A non-rest gesture refreshes the time the snapshot uses to lock the controls for
      // kMemoryLockMillis, even during a demonstration.
      if (g.kind != PlayerGesture::Kind::Rest) lastGazeNote_ = now;
      if (!playing_) memoryGestureLocked(g);
      break;
  }
}

void SongSession::practiceGestureLocked(const PlayerGesture& g) {
  const int size = static_cast<int>(ex_.melody.size());
  // Wrong answers are ignored and the counter stays where it is. In slave mode the counter moves
  // only through slaveStep. After the last entry the counter wraps to 0.
  if (slaving() || size == 0 || !correctFor(g, counter_)) return;
  const int next = (counter_ + 1) % size;
  const KeyLayout* l = layoutAt(ex_, currentLayout_);
  const int offsets = l ? static_cast<int>(l->offsets.size()) : 0;
  // The robot plays the next entry as soon as the current one is answered, if its key index is
  // below the layout's offset count and it has a note.
  if (c_.playWithRobot && ex_.melody[static_cast<size_t>(next)].keyIndex < offsets) {
    const int note = midiNoteOf(next);
    if (note != 1000) host_.midiNoteOn(16, note, 100);
  }
  // The answered entry and the time of the answer feed the snapshot's just-played display.
  practicePlayed_ = counter_;
  practiceGestureMillis_ = clock_.millis();
  counter_ = next;
  progressValue_ = counter_;
  unscoredNow_ = ex_.melody[static_cast<size_t>(counter_)].unscored;
}

void SongSession::memoryGestureLocked(const PlayerGesture& g) {
  const std::vector<ExerciseNote>& m = ex_.melody;
  if (m.empty()) return;
  // A leading centre entry is only the lead-in of the song.
  if (counter_ == 0 && progressValue_ == 0 && m[0].keyIndex == kCentreKey) counter_ = 1;
  if (counter_ >= static_cast<int>(m.size())) return;
  const bool rest = m[static_cast<size_t>(counter_)].keyIndex == kRestKey;
  // Looking away between notes is no answer, unless a rest is due.
  if (g.kind == PlayerGesture::Kind::Rest && !rest) return;
  // Only the judgement is stored here. memoryFeedback acts on it after a short wait, on a later
  // update.
  memoryState_ = correctFor(g, counter_) ? MemoryState::Correct : MemoryState::Wrong;
  feedbackPending_ = true;
  lastGesture_ = clock_.millis();
  feedback_ = MemoryFeedback::None;
}

// ---------------------------------------------------------------- memory game

void SongSession::memoryDemonstration() {
  const int size = static_cast<int>(ex_.melody.size());
  // `d` is the first entry to demonstrate. A just-new replay starts notesPerStep + 1 entries
  // before the span's end, and a full replay starts at the progress value. Position then moves one
  // entry per quarter. Example: span 6, notesPerStep 2 and just-new give d = 3, and position 1.5
  // shows entry 4.
  int d = justNew_ ? memorySpan_ - c_.notesPerStep - 1 : progressValue_;
  d = std::max(d, 0);
  const double p = std::max(position_, 0.0);
  // The demonstration ends once position passes the span. Gaze answering then starts, and the
  // answers start from the progress value.
  if (d + p > memorySpan_ || size == 0) {
    playing_ = stopPlay_ = justNew_ = false;
    host_.setSongRunning(false);
    host_.setGazePlaying(true);
    switchGuideNote(1000, -1);
    guide_.active = false;
    counter_ = progressValue_;
    return;
  }
  const int entry = std::min(d + static_cast<int>(std::floor(p)), size - 1);
  GuideSnapshot& g = guide_;
  g.active = true;
  g.entry = entry;
  g.start = ex_.melody[static_cast<size_t>(entry)].start;
  g.duration = ex_.melody[static_cast<size_t>(entry)].duration;
  g.target = ex_.melody[static_cast<size_t>(entry)].keyIndex;
  g.previousTarget = entry > 0 ? ex_.melody[static_cast<size_t>(entry - 1)].keyIndex : g.target;
  g.moveFraction = 0;
  // The entry's place between the progress value and the span's end. Example: progress 0, span 5
  // and entry 2 give 2/4 = 0.5.
  g.remaining = static_cast<float>(entry - progressValue_) / std::max(1, memorySpan_ - progressValue_ - 1);
  g.lookAheadCount = 0;
  if (entry + 1 < size) g.lookAhead[g.lookAheadCount++] = ex_.melody[static_cast<size_t>(entry + 1)].keyIndex;
  if (entry != lastGuided_) {
    // Each demonstrated entry sounds, a repeated (centre) note too.
    switchGuideNote(midiNoteOf(entry), chordOfEntry(ex_.melody, set_.chords, entry), true);
    lastGuided_ = entry;
  }
  g.guideNote = guideNote_;
}

void SongSession::memoryFeedback() {
  const int64_t now = clock_.millis();
  // The wait is half a quarter in milliseconds. Example: 0.5 seconds per quarter gives 250 ms.
  if (!feedbackPending_ || static_cast<double>(now - lastGesture_) < secondsPerQuarter_ * 500.0) return;
  const int size = static_cast<int>(ex_.melody.size());
  switch (memoryState_) {
    // A right answer moves past one following rest. When it completes the span, the state becomes
    // SequenceRepeated and stays pending, so a later update handles the next stage.
    case MemoryState::Correct:
      ++counter_;
      if (counter_ < size && ex_.melody[static_cast<size_t>(counter_)].keyIndex == kRestKey) ++counter_;
      if (counter_ < memorySpan_) {
        feedback_ = MemoryFeedback::Correct;
        feedbackPending_ = false;
      } else {
        memoryState_ = MemoryState::SequenceRepeated;
      }
      break;
    case MemoryState::SequenceRepeated:
      // A repeated span grows by notesPerStep, capped at the melody's length, and the
      // demonstration must run again. A span that already covers the melody passes on to
      // MelodyComplete on a later update.
      if (memorySpan_ < size) {
        memorySpan_ = std::min(memorySpan_ + c_.notesPerStep, size);
        counter_ = progressValue_;
        host_.setGazePlaying(false);
        feedback_ = MemoryFeedback::SequenceDone;
        feedbackPending_ = false;
        lastGuided_ = -1;
      } else {
        memoryState_ = MemoryState::MelodyComplete;
      }
      break;
    case MemoryState::MelodyComplete:
      counter_ = progressValue_;
      feedback_ = MemoryFeedback::MelodyDone;
      feedbackPending_ = false;
      break;
    case MemoryState::Wrong:
      counter_ = progressValue_;
      feedback_ = MemoryFeedback::Wrong;
      feedbackPending_ = false;
      break;
  }
  // The feedback time is stamped only when a result is published.
  if (!feedbackPending_) feedbackMillis_ = now;
}

// ---------------------------------------------------------------- controls

void SongSession::selectMode(ExerciseMode mode) {
  Lock lk(mutex_);
  mode_ = mode;
  // Every mode change restarts from entry 0.
  counter_ = progressValue_ = 0;
  if (mode == ExerciseMode::PracticeWithoutRhythm) visualGuide_ = true;
  if (mode == ExerciseMode::MemoryGame) {
    c_.audioGuide = true;
    resultAvailable_ = false;
    // The first span holds notesPerStep + 1 entries, at least 2 and at most the melody's length.
    // Example: notesPerStep 3 with 10 entries gives 4.
    memorySpan_ = static_cast<int>(
        std::min<size_t>(ex_.melody.size(), static_cast<size_t>(std::max(c_.notesPerStep + 1, 2))));
  }
}

void SongSession::setVisualGuide(bool on) {
  Lock lk(mutex_);
  visualGuide_ = on;
}

void SongSession::undo() {
  Lock lk(mutex_);
  // The counter points at the entry expected next, so going back one answer means counter - 2,
  // stepping back further past rests. Example: counter 5 with entry 4 a rest and entry 3 not a
  // rest gives 2; with no rest it gives 3.
  if (mode_ != ExerciseMode::PracticeWithoutRhythm || counter_ <= 1 || slaving()) return;
  const auto rest = [&](int i) {
    return i >= 0 && i < static_cast<int>(ex_.melody.size()) && ex_.melody[static_cast<size_t>(i)].keyIndex == kRestKey;
  };
  int x = counter_ - 2;
  if (rest(x + 1)) {
    while (x > 0) {
      --x;
      if (!rest(x + 1)) break;
    }
  }
  counter_ = progressValue_ = x;
  lastGuided_ = -1;
  // The guide shows the entry gone back to as if it had just been played.
  practicePlayed_ = x;
  practiceGestureMillis_ = clock_.millis();
}

void SongSession::slaveStep(int direction) {
  Lock lk(mutex_);
  // A step moves the counter by one, kept between 1 and the melody's length. At either end the
  // step does nothing.
  if (!slaving() || !stopPlay_) return;
  const int size = static_cast<int>(ex_.melody.size());
  if (direction < 0 && counter_ > 1) {
    --counter_;
  } else if (direction > 0 && counter_ < size) {
    ++counter_;
  } else {
    return;
  }
  progressValue_ = counter_;
  slaveCounterChanged();
}

// The entry before the counter is the one just "played": its unscored flag,
// its target as the feedback point and its duration as the played time.
void SongSession::slaveCounterChanged() {
  const int played = counter_ - 1;
  if (played < 0 || played >= static_cast<int>(ex_.melody.size())) return;
  unscoredNow_ = ex_.melody[static_cast<size_t>(played)].unscored;
  practicePlayed_ = played;
  practiceGestureMillis_ = clock_.millis();
  lastGuided_ = -1;
}

void SongSession::stepProgress(int direction) {
  Lock lk(mutex_);
  // A step is notesPerStep entries, or 4 more when `c_.x5` is set.
  const int step = c_.notesPerStep + (c_.x5 ? 4 : 0);
  setProgressLocked(progressValue_ + (direction < 0 ? -step : step));
}

void SongSession::setProgress(int value) {
  Lock lk(mutex_);
  setProgressLocked(value);
}

void SongSession::setProgressLocked(int value) {
  const int size = static_cast<int>(ex_.melody.size());
  if (mode_ == ExerciseMode::MemoryGame) {
    // The top limit is size - notesPerStep in the memory game and size - 2 otherwise. When that
    // limit is negative, the clamp below makes it 0. Example: 10 entries with notesPerStep 3 gives
    // at most 7.
    value = std::min(value, size - c_.notesPerStep);
    memoryState_ = MemoryState::Correct;
  } else {
    value = std::min(value, size - 2);
  }
  progressValue_ = std::clamp(value, 0, 10000);
  // The span is widened so that it holds notesPerStep entries beyond the new progress, capped at
  // the melody's length.
  if (mode_ == ExerciseMode::MemoryGame && memorySpan_ < progressValue_ + c_.notesPerStep)
    memorySpan_ = std::min(progressValue_ + c_.notesPerStep, size);
  counter_ = progressValue_;
  lastGuided_ = -1;
}

void SongSession::justNew() {
  Lock lk(mutex_);
  if (mode_ != ExerciseMode::MemoryGame || c_.freePlay) return;
  // memoryDemonstration reads this flag, so that only the newest entries of the span are
  // demonstrated again.
  justNew_ = true;
  lastGuided_ = -1;
  startStopLocked(true);
}

// ---------------------------------------------------------------- snapshot

SongSnapshot SongSession::snapshot() const {
  // Every value is read under the session lock, so the snapshot is consistent within itself.
  Lock lk(mutex_);
  SongSnapshot s;
  const std::vector<ExerciseNote>& m0 = ex_.melody;
  const int64_t now = clock_.millis();
  s.loaded = ex_.loaded;
  s.mode = mode_;
  s.freePlay = c_.freePlay;
  s.stopPlay = stopPlay_;
  s.paused = paused_;
  s.playing = playing_;
  s.position = position_;
  s.progress = progress_;
  // The count-down is whole quarters until position 0. Example: position -2.5 gives 3, and
  // position 0 gives 1.
  s.countDown = playing_ && mode_ == ExerciseMode::PlayWithRhythm && position_ <= 0
                    ? static_cast<int>(std::trunc(1.0 - position_)) : 0;
  s.tempo = tempo_;
  // Quarters per minute: 0.5 seconds per quarter gives 120.
  s.effectiveTempo = static_cast<float>(60.0 / secondsPerQuarter_);
  s.currentLayout = currentLayout_;
  s.metronomeVolume = c_.metronomeVolume;
  s.guide = guide_;
  s.unscoredNow = unscoredNow_ || soloNow_;
  s.ritenuto = ritenuto_;
  s.freePart = freePart_;
  s.noteCounter = counter_;
  s.progressValue = progressValue_;
  s.slaveMode = slaving();
  s.memorySpan = memorySpan_;
  s.memoryState = memoryState_;
  s.feedback = feedback_;
  s.feedbackMillis = feedbackMillis_;
  s.remainingInSequence = std::max(memorySpan_ - counter_, 0);
  s.demonstrating = mode_ == ExerciseMode::MemoryGame && playing_;
  s.justNew = justNew_;
  s.controlsLocked = mode_ == ExerciseMode::MemoryGame && !c_.freePlay && now - lastGazeNote_ < kMemoryLockMillis;
  // The just-played fields are filled only for an entry in range.
  if (practicePlayed_ >= 0 && practicePlayed_ < static_cast<int>(m0.size())) {
    const ExerciseNote& e = m0[static_cast<size_t>(practicePlayed_)];
    s.practicePlayed = practicePlayed_;
    s.practicePlayedKey = e.keyIndex;
    s.practicePlayedPreviousKey = practicePlayed_ > 0 ? m0[static_cast<size_t>(practicePlayed_ - 1)].keyIndex : e.keyIndex;
    s.practicePlayedDuration = e.duration;
    s.practiceGestureMillis = practiceGestureMillis_;
  }
  s.audioGuide = c_.audioGuide;
  s.visualGuide = visualGuide_;
  s.keys = keys_;
  s.keysVersion = keysVersion_;
  s.title = ex_.title;
  s.composer = ex_.composer;
  s.melodyLength = static_cast<int>(ex_.melody.size());
  s.countDownLength = ex_.countDown;
  s.firstKey = ex_.melody.empty() ? 0 : ex_.melody.front().keyIndex;
  s.resultAvailable = resultAvailable_;
  s.result = result_;
  s.endMillis = endMillis_;
  // Lyric lines: the last one begun (or the first before it begins), then the next one.
  const std::vector<LyricLine>& lines = ex_.lyrics;
  if (!lines.empty()) {
    // The last line begun is shown, or the first line when none has begun yet, followed by the
    // next line. Lines that start with '_' are markers and are never shown.
    size_t shown = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].start <= position_) shown = i;
    if (lines[shown].text.empty() || lines[shown].text[0] != '_') s.lyrics = lines[shown].text;
    if (shown + 1 < lines.size() && !lines[shown + 1].text.empty() && lines[shown + 1].text[0] != '_')
      s.lyrics += "\n\n" + lines[shown + 1].text;
  }
  // Lyric boxes: the entry the mode points at and the lyric line at its start.
  const std::vector<ExerciseNote>& m = ex_.melody;
  const int size = static_cast<int>(m.size());
  // Rhythm mode tests the live position with open bounds. The other modes test an entry's start
  // with closed bounds, so an entry exactly on a line's start or end still finds that line.
  const auto lineAt = [&](double at, bool inclusive) -> std::string {
    for (const LyricLine& l : lines) {
      const bool inside = inclusive ? l.start <= at && at <= l.end : l.start < at && at < l.end;
      if (inside) return !l.text.empty() && l.text[0] == '_' ? std::string() : l.text;
    }
    return std::string();
  };
  const auto lyricOf = [&](int entry) { return entry >= 0 && entry < size ? m[static_cast<size_t>(entry)].lyric : std::string(); };
  switch (mode_) {
    case ExerciseMode::PlayWithRhythm:
      s.guideLine = playing_ ? lineAt(position_, false) : std::string();
      break;
    case ExerciseMode::PracticeWithoutRhythm:
      s.guideLyric = lyricOf(counter_);
      if (counter_ >= 0 && counter_ < size) s.guideLine = lineAt(m[static_cast<size_t>(counter_)].start, true);
      if (const int left = slaving() ? counter_ - 1 : counter_; left > 0) s.leftLyric = lyricOf(left);
      break;
    case ExerciseMode::MemoryGame: {
      // A demonstration shows the demonstrated entry; otherwise the entry shown is the last one
      // answered.
      const int entry = s.demonstrating ? (guide_.active ? guide_.entry : -1) : counter_ - 1;
      s.guideLyric = lyricOf(entry);
      if (!s.demonstrating && entry >= 0 && entry < size) s.guideLine = lineAt(m[static_cast<size_t>(entry)].start, true);
      break;
    }
  }
  // Note lyrics, when the entry after the current one has one.
  const int cur = guide_.active ? guide_.entry : -1;
  if (cur >= 0 && cur + 1 < static_cast<int>(m.size()) && !m[static_cast<size_t>(cur + 1)].lyric.empty()) {
    for (int j = cur; j < static_cast<int>(m.size()) && j <= cur + 3; ++j)
      s.noteLyrics.push_back(m[static_cast<size_t>(j)].lyric);
  }
  return s;
}

std::string informationText(const SongSnapshot& s, const std::string& instrumentName) {
  // Semicolons in the instrument name become spaces. Example: in the memory game, span 5 with 12
  // entries shows "4 / 12", and the full length once complete. Otherwise a progress of 0.456 shows
  // 45%.
  if (s.freePlay) return std::string();
  std::string name = instrumentName;
  std::replace(name.begin(), name.end(), ';', ' ');
  char tempo[32];
  std::snprintf(tempo, sizeof tempo, "%.2f", static_cast<double>(s.tempo));
  std::string text = name + "\n" + s.title + "\n" + s.composer + "\nTempo: " + tempo;
  if (s.mode == ExerciseMode::MemoryGame) {
    const bool complete = s.memoryState == MemoryState::MelodyComplete;
    text += "\nProgress: " + std::to_string(complete ? s.melodyLength : s.memorySpan - 1) + " / " +
            std::to_string(s.melodyLength);
  } else if (s.playing || s.paused) {
    text += "\nProgress: " + std::to_string(static_cast<int>(std::trunc(s.progress * 100.0f))) + "%";
  }
  if (s.resultAvailable) text += resultText(s.result);
  return text;
}

}  // namespace sorvane
