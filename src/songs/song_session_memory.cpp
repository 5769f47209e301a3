// SongSession's memory game: a growing sequence is demonstrated, the player
// repeats it, and each answer is judged once the player has had half a
// quarter to move on.

#include "songs/song_session.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sorvane {

void SongSession::memoryGestureLocked(const PlayerGesture& g) {
  const std::vector<ExerciseNote>& m = ex_.melody;
  if (m.empty()) return;
  // A leading centre entry is only the lead-in of the song.
  if (counter_ == 0 && progressValue_ == 0 && m[0].keyIndex == kCentreKey) counter_ = 1;
  if (counter_ >= static_cast<int>(m.size())) return;
  const bool rest = m[static_cast<size_t>(counter_)].keyIndex == kRestKey;
  // Looking away between notes is no answer, unless a rest is due.
  if (g.kind == PlayerGesture::Kind::Rest && !rest) return;
  // The answer is only stored here; memoryFeedback judges it once half a quarter passes, and each
  // later gesture restarts that wait and replaces the judgement.
  memoryState_ = correctFor(g, counter_) ? MemoryState::Correct : MemoryState::Wrong;
  feedbackPending_ = true;
  lastGesture_ = clock_.millis();
  feedback_ = MemoryFeedback::None;
}

void SongSession::memoryDemonstration() {
  const int size = static_cast<int>(ex_.melody.size());
  // With justNew_ the demonstration starts at the entries added last: span 5 and notesPerStep 2
  // give entry 2; otherwise it starts at the progress entry.
  int d = justNew_ ? memorySpan_ - c_.notesPerStep - 1 : progressValue_;
  d = std::max(d, 0);
  const double p = std::max(position_, 0.0);
  // When the demonstration ends, the answer starts again at the progress entry and gaze playing
  // resumes.
  if (d + p > memorySpan_ || size == 0) {
    playing_ = stopPlay_ = justNew_ = false;
    host_.setSongRunning(false);
    host_.setGazePlaying(true);
    switchGuideNote(1000, -1);
    guide_.active = false;
    counter_ = progressValue_;
    return;
  }
  // One entry per quarter: d 2 and position 1.4 show entry 3.
  const int entry = std::min(d + static_cast<int>(std::floor(p)), size - 1);
  GuideSnapshot& g = guide_;
  g.active = true;
  g.entry = entry;
  g.start = ex_.melody[static_cast<size_t>(entry)].start;
  g.duration = ex_.melody[static_cast<size_t>(entry)].duration;
  g.target = ex_.melody[static_cast<size_t>(entry)].keyIndex;
  g.previousTarget = entry > 0 ? ex_.melody[static_cast<size_t>(entry - 1)].keyIndex : g.target;
  g.moveFraction = 0;
  // Progress 0, span 5 and entry 2 give 2 / 4 = 0.5.
  g.remaining = static_cast<float>(entry - progressValue_) / std::max(1, memorySpan_ - progressValue_ - 1);
  g.lookAheadCount = 0;
  if (entry + 1 < size) g.lookAhead[g.lookAheadCount++] = ex_.melody[static_cast<size_t>(entry + 1)].keyIndex;
  if (entry != lastGuided_) {
    // Each demonstrated entry sounds, a repeated (centre) note too.
    switchGuideNote(midiNoteOf(entry), chordOfEntry(entry), true);
    lastGuided_ = entry;
  }
  g.guideNote = guideNote_;
}

void SongSession::memoryFeedback() {
  const int64_t now = clock_.millis();
  // At 80 bpm a quarter is 0.75 s, so the wait is 375 ms.
  if (!feedbackPending_ || static_cast<double>(now - lastGesture_) < secondsPerQuarter_ * 500.0) return;
  const int size = static_cast<int>(ex_.melody.size());
  switch (memoryState_) {
    case MemoryState::Correct:
      ++counter_;
      // A rest that follows a correct note is skipped; it needs no answer.
      if (counter_ < size && ex_.melody[static_cast<size_t>(counter_)].keyIndex == kRestKey) ++counter_;
      if (counter_ < memorySpan_) {
        feedback_ = MemoryFeedback::Correct;
        feedbackPending_ = false;
      } else {
        // feedbackPending_ stays set, so a later update call settles the sequence.
        memoryState_ = MemoryState::SequenceRepeated;
      }
      break;
    case MemoryState::SequenceRepeated:
      if (memorySpan_ < size) {
        // Size 7, span 6 and notesPerStep 2 give span 7; the next repetition then reaches
        // MelodyComplete.
        memorySpan_ = std::min(memorySpan_ + c_.notesPerStep, size);
        counter_ = progressValue_;
        host_.setGazePlaying(false);
        feedback_ = MemoryFeedback::SequenceDone;
        feedbackPending_ = false;
        // Resetting lastGuided_ makes the first entry of the longer demonstration sound again.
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
  // The feedback time is stamped only when a mark was settled, not on the intermediate states.
  if (!feedbackPending_) feedbackMillis_ = now;
}

void SongSession::justNew() {
  Lock lk(mutex_);
  if (mode_ != ExerciseMode::MemoryGame || c_.freePlay) return;
  justNew_ = true;
  lastGuided_ = -1;
  // lastGuided_ is reset so the first demonstrated entry sounds even when it matches the one
  // guided last.
  startStopLocked(true);
}

}  // namespace sorvane
