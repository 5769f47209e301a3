// Scoring of a run: the matching of played notes against the melody, the
// result fields and the result text.

#include "songs/song_score.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// Ten one-quarter notes on keys 1..5, starting at 0.
std::vector<ExerciseNote> tenNotes() {
  std::vector<ExerciseNote> m;
  for (int i = 0; i < 10; ++i) m.push_back(ExerciseNote{1, i % 5 + 1, static_cast<float>(i), 1.0f, 0, false, ""});
  return m;
}

ScoreResult score(const std::vector<ExerciseNote>& m, const std::vector<PlayedNote>& played, double position = 20,
                  double secondsPerQuarter = 0.5) {
  std::vector<PlayedNote> scratch;
  return scoreRun(m, played, position, secondsPerQuarter, scratch);
}

TEST(SongScore, TotalsOfTheCases) {
  struct Case {
    const char* name;
    int hits;           // the first `hits` melody notes are played
    float offset;       // quarters after their start
    int wrong;          // extra notes on a key the melody never uses there
    float accuracy, temporal, total;
  } cases[] = {
      {"all on time", 10, 0.0f, 0, 100, 1.0f, 100},
      {"all 0.1 q late", 10, 0.1f, 0, 100, 0.8f, 94},
      {"8 of 10 and 3 wrong", 8, 0.0f, 3, 80, 1.0f, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = tenNotes();
    std::vector<PlayedNote> played;
    for (int i = 0; i < c.hits; ++i) played.push_back({m[i].keyIndex, m[i].start + c.offset});
    for (int i = 0; i < c.wrong; ++i) played.push_back({9, 12.0f + i});
    const ScoreResult r = score(m, played);
    EXPECT_EQ(r.scorable, 10);
    EXPECT_EQ(r.matched, c.hits);
    EXPECT_EQ(r.wrongNotes, c.wrong);
    EXPECT_NEAR(r.accuracy, c.accuracy, 1e-4);
    EXPECT_NEAR(r.temporalAccuracy, c.temporal, 1e-4);
    EXPECT_NEAR(r.totalScore, c.total, 1e-3);
  }
}

TEST(SongScore, LateAndEarlyDeviationsAreMeans) {
  const auto m = tenNotes();
  std::vector<PlayedNote> played = {{1, 0.2f}, {2, 1.1f}, {3, 1.9f}};
  const ScoreResult r = score(m, played);
  EXPECT_EQ(r.lateCount, 2);
  EXPECT_EQ(r.earlyCount, 1);
  EXPECT_NEAR(r.lateDeviation, 0.15f, 1e-5);
  EXPECT_NEAR(r.earlyDeviation, 0.1f, 1e-5);
  // Mean over all three: 0.4 / 3; temporal 1 - 4 x 0.1333 + 0.2.
  EXPECT_NEAR(r.temporalAccuracy, 1.2f - 4 * 0.4f / 3, 1e-4);
}

TEST(SongScore, NothingMatchedScoresZeroNotNaN) {
  const auto m = tenNotes();
  const ScoreResult r = score(m, {{9, 3.0f}});
  EXPECT_EQ(r.matched, 0);
  EXPECT_EQ(r.wrongNotes, 1);
  EXPECT_EQ(r.temporalAccuracy, 0.0f);
  EXPECT_EQ(r.totalScore, 0.0f);
  EXPECT_EQ(resultText(r).find("nan"), std::string::npos);
}

// 0.55 quarter early: 0.275 s at tempo 120 (inside 0.3 s), 0.55 s at tempo 60 (outside both limits).
TEST(SongScore, ThreeTenthsOfASecondWidenTheWindowAtFastTempos) {
  std::vector<ExerciseNote> m = {{1, 1, 0, 4, 0, false, ""}, {1, 2, 4, 1, 0, false, ""}};
  const std::vector<PlayedNote> played = {{1, 0.0f}, {2, 3.45f}};
  EXPECT_EQ(score(m, played, 10, 0.5).matched, 2);
  const ScoreResult slow = score(m, played, 10, 1.0);
  EXPECT_EQ(slow.matched, 1);
  EXPECT_EQ(slow.wrongNotes, 1);
  // 0.4 quarter early matches at either tempo, through the window.
  EXPECT_EQ(score(m, {{1, 0.0f}, {2, 3.6f}}, 10, 1.0).matched, 2);
}

TEST(SongScore, RepeatsRestsAndTheLeadIn) {
  // A leading rest, key 3, a repeat (centre), a rest, key 4.
  std::vector<ExerciseNote> m = {{1, kRestKey, 0, 1, 0, false, ""},
                                 {1, 3, 1, 1, 0, false, ""},
                                 {1, kCentreKey, 2, 1, 0, false, ""},
                                 {1, kRestKey, 3, 1, 0, false, ""},
                                 {1, 4, 4, 1, 0, false, ""}};
  const std::vector<PlayedNote> played = {{kRestKey, 0.0f}, {3, 1.0f}, {3, 2.0f}, {kRestKey, 3.0f},
                                          {4, 4.0f}, {kRestKey, 4.6f}};
  const ScoreResult r = score(m, played);
  EXPECT_EQ(r.scorable, 4);  // the leading rest is not judged
  EXPECT_EQ(r.matched, 4);
  EXPECT_EQ(r.wrongNotes, 0);  // rest gestures that hit no rest are no mistakes
  EXPECT_NEAR(r.totalScore, 100, 1e-4);
}

TEST(SongScore, OnlyDueNotesAndScoredNotesCount) {
  auto m = tenNotes();
  m[2].unscored = true;
  // At position 5 the notes starting at 0..4 are due (start + 0.5 <= 5); one of them is unscored.
  const ScoreResult r = score(m, {{1, 0.0f}}, 5.0);
  EXPECT_EQ(r.scorable, 4);
  EXPECT_EQ(r.matched, 1);
}

TEST(SongScore, ResultTextIsExact) {
  ScoreResult r;
  r.matched = 8;
  r.scorable = 10;
  r.accuracy = 80;
  r.earlyCount = 3;
  r.earlyDeviation = 0.125f;
  r.lateCount = 5;
  r.lateDeviation = 0.2f;
  r.temporalAccuracy = 0.655f;
  r.wrongNotes = 2;
  r.totalScore = 69.65f;
  EXPECT_EQ(resultText(r),
            "\n8 / 10 notes played\nAccuracy: 80%\n#Early notes: 3 (0.12q)\n#Late notes: 5 (0.20q)\n"
            "Temporal Accuracy: 65%\n#Wrong notes: 2\nTotal Score: 69.65%");
}

TEST(SongScore, RecordingKeepsOneCountDownNoteAndNeverGrows) {
  std::vector<PlayedNote> played;
  played.reserve(3);
  EXPECT_TRUE(recordPlayedNote(played, {1, -2.0f}));
  EXPECT_TRUE(recordPlayedNote(played, {2, -0.5f}));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].keyIndex, 2);
  EXPECT_TRUE(recordPlayedNote(played, {3, 0.1f}));
  EXPECT_TRUE(recordPlayedNote(played, {4, 1.0f}));
  EXPECT_FALSE(recordPlayedNote(played, {5, 2.0f}));  // full: dropped, no allocation
  EXPECT_EQ(played.size(), 3u);
}

// The chart's data: each judged entry hit (with its signed deviation) or
// missed, and the played notes that matched nothing except rest gestures.
TEST(SongScore, TimingsNameEveryJudgedEntryAndEveryWrongNote) {
  const auto m = tenNotes();
  std::vector<PlayedNote> played = {{1, 0.25f}, {2, 0.9f}, {9, 3.5f}, {kRestKey, 4.2f}, {4, 3.0f}};
  std::vector<PlayedNote> scratch;
  RunTimings t;
  t.wrong.push_back({5, 5});  // left from an earlier run: replaced
  const ScoreResult r = scoreRun(m, played, 4.6, 0.5, scratch, &t);
  EXPECT_EQ(r.matched, 3);
  // At 4.6 entries 0..4 are judged (entry 4 starts at 4: due from 4.5).
  ASSERT_EQ(t.notes.size(), 5u);
  const struct {
    bool hit;
    float deviation;
  } want[] = {{true, 0.25f}, {true, -0.1f}, {false, 0}, {true, 0}, {false, 0}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.notes[i].entry, static_cast<int>(i));
    EXPECT_FLOAT_EQ(t.notes[i].start, static_cast<float>(i));
    EXPECT_EQ(t.notes[i].hit, want[i].hit);
    EXPECT_NEAR(t.notes[i].deviation, want[i].deviation, 1e-5);
  }
  ASSERT_EQ(t.wrong.size(), 1u);
  EXPECT_EQ(t.wrong[0].keyIndex, 9);
  EXPECT_FLOAT_EQ(t.wrong[0].position, 3.5f);
}

}  // namespace
}  // namespace sorvane
