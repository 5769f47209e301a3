#pragma once
// Scoring of a play-with-rhythm run: the notes the player played are kept
// with the song position at which they sounded, and matched against the
// melody when the run stops, pauses, seeks backwards or reaches a free part.
// Plain values and functions; SongSession owns the played-notes list and the
// result and calls them under its own lock.

#include <string>
#include <vector>

#include "songs/exercise_data.h"

namespace sorvane {

// One note the player played (or a rest gesture, key index kRestKey).
struct PlayedNote {
  int keyIndex = 0;
  float position = 0.0f;  // quarters
};

// The result of a run. Field names are those the JSON report uses.
struct ScoreResult {
  int matched = 0;
  int scorable = 0;
  int lateCount = 0;
  int earlyCount = 0;
  float lateDeviation = 0.0f;   // mean distance of the late matches, quarters
  float earlyDeviation = 0.0f;  // mean distance of the early matches, quarters
  float accuracy = 0.0f;        // percent of scorable notes hit, 0..100
  float temporalAccuracy = 0.0f;  // 0..1
  int wrongNotes = 0;
  float totalScore = 0.0f;      // 0..100
};

// How each melody entry and each played note fared, for the timing chart.
struct NoteTiming {
  int entry = 0;
  float start = 0;      // the entry's start, quarters
  bool hit = false;     // false: missed
  float deviation = 0;  // hit: played position - start, quarters (> 0 late)
};
struct RunTimings {
  std::vector<NoteTiming> notes;    // every scorable entry judged, in melody order
  std::vector<PlayedNote> wrong;    // played notes that matched nothing (rest gestures excluded)
  void clear() {
    notes.clear();
    wrong.clear();
  }
};

constexpr float kScoringWindow = 0.5f;  // quarters
constexpr float kScoringSeconds = 0.3f;  // a match also counts when this close in time

// Matches `played` (in recording order) against the melody entries that are
// due at `position`. `scratch` is working storage: reserve it once and the
// call allocates nothing. `timings`, when given, is filled with the judgement
// of each entry (it may allocate).
ScoreResult scoreRun(const std::vector<ExerciseNote>& melody, const std::vector<PlayedNote>& played,
                     double position, double secondsPerQuarter, std::vector<PlayedNote>& scratch,
                     RunTimings* timings = nullptr);

// The text shown below the song information.
std::string resultText(const ScoreResult& r);

// Appends a played note, keeping at most one note of the count-down (a second
// one replaces the first). False when the list is full (capacity reached):
// recording never allocates.
bool recordPlayedNote(std::vector<PlayedNote>& played, PlayedNote note);

}  // namespace sorvane
