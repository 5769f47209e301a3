/*
 * Scores a rhythm run by matching played notes against the melody entries due at the given
 * position. scoreRun copies the played notes into scratch. For each due, scored entry in melody
 * order, findMatch picks the first copied note within the timing window that has the right key.
 * That note is erased so it can hit only one entry. Leftover notes other than rest gestures count
 * as wrong. Counts, mean early and late deviations, accuracy and a total score are then derived.
 * resultText formats a result, and recordPlayedNote appends notes without growing the list.
 */
#include "songs/song_score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvane {

namespace {

// The first played note that hits entry i, or end.
std::vector<PlayedNote>::iterator findMatch(const std::vector<ExerciseNote>& melody, size_t i,
                                            std::vector<PlayedNote>& notes, double secondsPerQuarter) {
  // A note is in time when it is within 0.5 quarters or within 0.3 seconds of the start. Example:
  // at 0.5 seconds per quarter, 0.55 quarters is 0.275 s, so it counts. The first note in
  // recording order wins, not the nearest one.
  const float s = melody[i].start;
  const int k = melody[i].keyIndex;
  // A centre entry is a repeat: playing the previous key again hits it too.
  const bool repeat = k == kCentreKey && i > 0;
  const int previous = repeat ? melody[i - 1].keyIndex : k;
  return std::find_if(notes.begin(), notes.end(), [&](const PlayedNote& p) {
    const double d = std::fabs(static_cast<double>(p.position) - s);
    if (!(d < kScoringWindow || d * secondsPerQuarter < kScoringSeconds)) return false;
    return p.keyIndex == k || (repeat && p.keyIndex == previous);
  });
}

}  // namespace

ScoreResult scoreRun(const std::vector<ExerciseNote>& melody, const std::vector<PlayedNote>& played,
                     double position, double secondsPerQuarter, std::vector<PlayedNote>& scratch,
                     RunTimings* timings) {
  ScoreResult r;
  if (timings) timings->clear();
  scratch.assign(played.begin(), played.end());
  double earlySum = 0, lateSum = 0;
  for (size_t i = 0; i < melody.size(); ++i) {
    const ExerciseNote& e = melody[i];
    // The loop stops at the first entry whose start plus the larger constant has not been passed
    // yet. This relies on entries being ordered by start.
    if (position < std::max(e.start + kScoringSeconds, e.start + kScoringWindow)) break;
    if (e.unscored) continue;
    // A leading rest or centre entry is only the lead-in.
    if (i == 0 && (e.keyIndex == kCentreKey || e.keyIndex == kRestKey)) continue;
    ++r.scorable;
    auto hit = findMatch(melody, i, scratch, secondsPerQuarter);
    if (timings) {
      const bool found = hit != scratch.end();
      timings->notes.push_back({static_cast<int>(i), e.start, found, found ? hit->position - e.start : 0.0f});
    }
    if (hit == scratch.end()) continue;
    const double d = std::fabs(static_cast<double>(hit->position) - e.start);
    // A note exactly on the start counts as early.
    if (hit->position > e.start) {
      ++r.lateCount;
      lateSum += d;
    } else {
      ++r.earlyCount;
      earlySum += d;
    }
    ++r.matched;
    scratch.erase(hit);
  }
  // Rest gestures that matched no rest are not mistakes.
  scratch.erase(std::remove_if(scratch.begin(), scratch.end(),
                               [](const PlayedNote& p) { return p.keyIndex == kRestKey; }),
                scratch.end());
  r.wrongNotes = static_cast<int>(scratch.size());
  if (timings) timings->wrong.assign(scratch.begin(), scratch.end());
  if (r.scorable < 1) return r;
  r.accuracy = std::min(100.0f, static_cast<float>(r.matched) / static_cast<float>(r.scorable) * 100.0f);
  if (r.lateCount > 0) r.lateDeviation = static_cast<float>(lateSum / r.lateCount);
  if (r.earlyCount > 0) r.earlyDeviation = static_cast<float>(earlySum / r.earlyCount);
  // Nothing matched: no timing to judge, and nothing earned for it.
  if (r.matched == 0) return r;
  // Example: mean deviation 0.1 quarters gives temporal accuracy 1 - 0.4 + 0.2 = 0.8. With 10
  // scorable, 9 matched and 2 wrong, the penalty is trunc(6) = 6, so the total is 24 + 63 - 6 =
  // 81.
  const double mean = (earlySum + lateSum) / (r.earlyCount + r.lateCount);
  r.temporalAccuracy = static_cast<float>(std::clamp(1.0 - 4.0 * mean + 0.2, 0.0, 1.0));
  const double penalty = std::trunc(30.0 * r.wrongNotes / r.scorable);
  r.totalScore = static_cast<float>(
      std::clamp(30.0 * r.temporalAccuracy + 0.7 * r.accuracy - penalty, 0.0, 100.0));
  return r;
}

std::string resultText(const ScoreResult& r) {
  char early[32], late[32], total[32];
  // Deviations are printed in quarters with two decimals. The percentages are truncated, not
  // rounded.
  std::snprintf(early, sizeof early, "%.2f", static_cast<double>(r.earlyDeviation));
  std::snprintf(late, sizeof late, "%.2f", static_cast<double>(r.lateDeviation));
  std::snprintf(total, sizeof total, "%.2f", static_cast<double>(r.totalScore));
  const auto whole = [](double v) { return std::to_string(static_cast<long long>(std::trunc(v))); };
  return "\n" + std::to_string(r.matched) + " / " + std::to_string(r.scorable) + " notes played\n" +
         "Accuracy: " + whole(r.accuracy) + "%\n#Early notes: " + std::to_string(r.earlyCount) + " (" + early +
         "q)" + "\n#Late notes: " + std::to_string(r.lateCount) + " (" + late + "q)" +
         "\nTemporal Accuracy: " + whole(r.temporalAccuracy * 100.0) + "%\n#Wrong notes: " +
         std::to_string(r.wrongNotes) + "\nTotal Score: " + total + "%";
}

bool recordPlayedNote(std::vector<PlayedNote>& played, PlayedNote note) {
  // Notes with a negative position are count-down notes. A second one replaces the last note only
  // when that note is also one.
  if (!played.empty() && played.back().position < 0 && note.position < 0) {
    played.back() = note;
    return true;
  }
  if (played.size() >= played.capacity()) return false;
  played.push_back(note);
  return true;
}

}  // namespace sorvane
