// SongSession's one value per frame for the pages and the guidance drawing,
// with the lyric lines and boxes of the mode, and the information text drawn
// from it.

#include "songs/song_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace sorvane {

SongSnapshot SongSession::snapshot() const {
  // Everything is copied under the lock, so one frame sees consistent values.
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
  // The count-down shows during rhythm play up to position 0. For example, -2.5 gives trunc(3.5) =
  // 3, and 0 gives 1.
  s.countDown = playing_ && mode_ == ExerciseMode::PlayWithRhythm && position_ <= 0
                    ? static_cast<int>(std::trunc(1.0 - position_)) : 0;
  s.tempo = tempo_;
  // 0.5 s per quarter gives 120.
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
  // A counter past the span shows 0, not a negative count.
  s.remainingInSequence = std::max(memorySpan_ - counter_, 0);
  s.demonstrating = mode_ == ExerciseMode::MemoryGame && playing_;
  s.justNew = justNew_;
  // In the memory game, controls lock for kMemoryLockMillis after the last gaze note, except in
  // free play.
  s.controlsLocked = mode_ == ExerciseMode::MemoryGame && !c_.freePlay && now - lastGazeNote_ < kMemoryLockMillis;
  // The practicePlayed fields are filled only for a valid entry. Otherwise they keep
  // SongSnapshot's defaults.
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
  // The inclusive test counts a line's ends, so an entry starting exactly at a line's start still
  // finds it. Marker lines give an empty string.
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
      // While slaving, counter_ is one past the shown entry, so the left lyric comes from counter_
      // - 1. The first entry never gets a left lyric.
      if (const int left = slaving() ? counter_ - 1 : counter_; left > 0) s.leftLyric = lyricOf(left);
      break;
    case ExerciseMode::MemoryGame: {
      // While demonstrating, the guide's entry is used. Otherwise it is counter_ - 1, the last
      // entry the player gave.
      const int entry = s.demonstrating ? (guide_.active ? guide_.entry : -1) : counter_ - 1;
      s.guideLyric = lyricOf(entry);
      if (!s.demonstrating && entry >= 0 && entry < size) s.guideLine = lineAt(m[static_cast<size_t>(entry)].start, true);
      break;
    }
  }
  // Note lyrics, when the entry after the current one has one.
  const int cur = guide_.active ? guide_.entry : -1;
  // Up to four lyrics, from the current entry on, appear only when the next entry has a lyric.
  if (cur >= 0 && cur + 1 < static_cast<int>(m.size()) && !m[static_cast<size_t>(cur + 1)].lyric.empty()) {
    for (int j = cur; j < static_cast<int>(m.size()) && j <= cur + 3; ++j)
      s.noteLyrics.push_back(m[static_cast<size_t>(j)].lyric);
  }
  return s;
}

std::string informationText(const SongSnapshot& s, const std::string& instrumentName) {
  if (s.freePlay) return std::string();
  std::string name = instrumentName;
  // Semicolons in the instrument name become spaces.
  std::replace(name.begin(), name.end(), ';', ' ');
  char tempo[32];
  std::snprintf(tempo, sizeof tempo, "%.2f", static_cast<double>(s.tempo));
  std::string text = name + "\n" + s.title + "\n" + s.composer + "\nTempo: " + tempo;
  if (s.mode == ExerciseMode::MemoryGame) {
    const bool complete = s.memoryState == MemoryState::MelodyComplete;
    // Progress is memorySpan - 1 out of the melody length, or the full length once complete. For
    // example, span 6 of 20 shows "5 / 20".
    text += "\nProgress: " + std::to_string(complete ? s.melodyLength : s.memorySpan - 1) + " / " +
            std::to_string(s.melodyLength);
  } else if (s.playing || s.paused) {
    // Truncated, not rounded: 0.376 shows 37%.
    text += "\nProgress: " + std::to_string(static_cast<int>(std::trunc(s.progress * 100.0f))) + "%";
  }
  if (s.resultAvailable) text += resultText(s.result);
  return text;
}

}  // namespace sorvane
