// SongSession's practice without rhythm: the guide waits at each entry
// until the player hits it; Undo, the teacher's slave steps, and the Progress
// parameter both practice modes start from.

#include "songs/song_session.h"

#include <algorithm>
#include <vector>

namespace sorvane {

// Fills guide_ for the entry the player must hit next. An entry outside the melody turns the guide
// off and leaves everything else untouched. There is no clock in this mode, so the guide always
// sits fully moved onto the target (moveFraction 0), with the whole entry remaining (1).
void SongSession::guidePractice(int entry) {
  const std::vector<ExerciseNote>& m = ex_.melody;
  GuideSnapshot& g = guide_;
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
  // The first entry has no predecessor, so its own key stands in as the previous target.
  g.previousTarget = entry > 0 ? m[static_cast<size_t>(entry - 1)].keyIndex : g.target;
  g.moveFraction = 0;
  g.remaining = 1;
  // Up to three following keys are shown. Near the end there are fewer: with 10 entries, entry 8
  // gets one look-ahead key and entry 9 gets none.
  for (size_t j = static_cast<size_t>(entry) + 1; j < m.size() && g.lookAheadCount < 3; ++j)
    g.lookAhead[g.lookAheadCount++] = m[j].keyIndex;
  g.nextMarked = false;
  // A rest expects the value 1000 rather than a note from midiNoteOf. This is the same value that
  // stopRun passes to switchGuideNote.
  const int note = g.target == kRestKey ? 1000 : midiNoteOf(entry);
  setExpected(note, note);
  // The guide note switches once per entry. Undo and the progress setters reset lastGuided_ to -1,
  // which forces a fresh switch. Entry 0 on the centre key never switches the guide note.
  if (entry != lastGuided_ && !(g.target == kCentreKey && entry == 0)) {
    switchGuideNote(note, chordOfEntry(entry));
    lastGuided_ = entry;
  }
  g.guideNote = guideNote_;
}

void SongSession::practiceGestureLocked(const PlayerGesture& g) {
  const int size = static_cast<int>(ex_.melody.size());
  // Gestures are ignored while slaving, on an empty melody, or when they are wrong for counter_.
  // The counter wraps: with 5 entries, a correct gesture at entry 4 moves to entry 0.
  if (slaving() || size == 0 || !correctFor(g, counter_)) return;
  const int next = (counter_ + 1) % size;
  const KeyLayout* l = currentKeyLayout();
  const int offsets = l ? static_cast<int>(l->offsets.size()) : 0;
  // The robot sounds the new entry's note on channel 16 only if its key index is below the
  // layout's offset count. With no layout, that count is 0.
  if (c_.playWithRobot && ex_.melody[static_cast<size_t>(next)].keyIndex < offsets) {
    const int note = midiNoteOf(next);
    if (note != 1000) host_.midiNoteOn(16, note, 100);
  }
  // Recording the entry and the moment lets the snapshot draw the entry just hit.
  practicePlayed_ = counter_;
  practiceGestureMillis_ = clock_.millis();
  counter_ = next;
  progressValue_ = counter_;
  unscoredNow_ = ex_.melody[static_cast<size_t>(counter_)].unscored;
}

void SongSession::undo() {
  Lock lk(mutex_);
  // Undo needs at least two entries passed. Rests are skipped backwards. Example: counter 5 with
  // entry 4 a rest and entry 3 a note gives x = 3, then the loop moves to x = 2, where rest(3) is
  // false.
  if (mode_ != ExerciseMode::PracticeWithoutRhythm || counter_ <= 1 || slaving()) return;
  // Indices outside the melody count as not a rest, which ends the backward skip.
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
  // Steps are only taken while slaving during a run. counter_ stays within 1..size, so counter_ -
  // 1 is always an entry to show. A zero direction, or a step past either bound, changes nothing.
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
  // A step is notesPerStep, plus 4 when x5 is set. For example, notesPerStep 1 with x5 moves 5
  // entries.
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
    // In the memory game, one full step must still fit: size 20 with notesPerStep 3 caps the value
    // at 17. Other modes cap at size - 2. The clamp below turns a negative cap on a short melody
    // into 0.
    value = std::min(value, size - c_.notesPerStep);
    memoryState_ = MemoryState::Correct;
  } else {
    value = std::min(value, size - 2);
  }
  progressValue_ = std::clamp(value, 0, 10000);
  // The memory span only grows here, to at least progress + notesPerStep, and never past the
  // melody.
  if (mode_ == ExerciseMode::MemoryGame && memorySpan_ < progressValue_ + c_.notesPerStep)
    memorySpan_ = std::min(progressValue_ + c_.notesPerStep, size);
  counter_ = progressValue_;
  lastGuided_ = -1;
}

}  // namespace sorvane
