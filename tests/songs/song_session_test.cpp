// The song session on a manual clock with a recording host: the playback
// clock, scoring through real runs, the practice modes and the memory game.

#include "songs/song_session.h"

#include <gtest/gtest.h>

#include "song_session_fake.h"

namespace sorvane {
namespace {

// Each test builds a melody with load(), starts a run and moves time only through the manual
// clock, so every position follows from the milliseconds passed and the tempo: at tempo 120 one
// quarter lasts 500 ms.
class SongSessionTest : public ::testing::Test {
 protected:
  // A melody of `keys` (one quarter each from position 0) on a C major layout.
  void load(const std::vector<int>& keys, float tempo, int countDown) {
    // Root 60 with a C major scale: key k sounds 60 plus offset k - 1, so key 3 is 64 and the
    // semitone after it is 65.
    ex.layouts = {KeyLayout{"", 60, {0, 2, 4, 5, 7, 9, 11, 12}, 0.0f, true}};
    ex.melody.clear();
    for (size_t i = 0; i < keys.size(); ++i)
      ex.melody.push_back(ExerciseNote{1, keys[i], static_cast<float>(i), 1.0f, 0, false, ""});
    ex.countDown = countDown;
    ex.songLength = static_cast<float>(keys.size());
    ex.keyState.used.assign(9, false);
    ex.keyState.semitoneMarker.assign(9, 0);
    ex.loaded = true;
    set.tempoFloat = set.referenceTempo = set.playingTempoBase = tempo;
    set.memorySpan = 2;
    controls.freePlay = false;
    // exerciseLoaded comes before setControls here; tests that change controls afterwards call
    // setControls again themselves.
    session.exerciseLoaded();
    session.setControls(controls);
  }
  // Passes every `step` ms until the position reaches `position` (or 100 s pass).
  void runTo(double position, int step = 1) {
    // The loop stops after 100 s of simulated time, so a position that is never reached ends the
    // loop instead of hanging the test.
    for (int t = 0; t < 100000 && session.snapshot().position < position; t += step) pass(step);
  }
  void pass(int ms) {
    clock.advanceMillis(ms);
    session.clockPass();
  }
  double position() const { return session.snapshot().position; }
  void start() {
    // The clock pass right after startStop lets the snapshot show the starting position, such as
    // -4 for a count-down of four.
    session.startStop(true);
    session.clockPass();
  }

  ManualClock clock{1000000};
  RecordingSessionHost host;
  Exercise ex;
  ExerciseSettings set;
  MidiSong song;
  SessionControls controls;
  SongSession session{clock, host, ex, set, song};
};

TEST_F(SongSessionTest, CountDownOfFourAtTempo120ReachesZeroAfterTwoSeconds) {
  load({1, 2, 3, 4, 5, 6, 7, 8}, 120, 4);
  start();
  EXPECT_DOUBLE_EQ(position(), -4.0);
  // Control change 112 is sent once when a run starts, and a restart by seeking sends it again.
  EXPECT_EQ(host.count("cc", true, 112), 1);
  for (int i = 0; i < 250; ++i) pass(1);
  // 250 ms at tempo 120 is half a quarter, so -4 moves to -3.5; the 2000 ms in all cover the four
  // count-down quarters and reach 0.
  EXPECT_NEAR(position(), -3.5, 1e-9);
  EXPECT_EQ(session.snapshot().countDown, 4);
  for (int i = 0; i < 1750; ++i) pass(1);
  EXPECT_NEAR(position(), 0.0, 1e-9);
  EXPECT_EQ(session.snapshot().countDown, 1);
}

TEST_F(SongSessionTest, RitenutoSlowsEachCrossedQuarterByATenth) {
  load({1, 2, 3, 4, 5, 6, 7, 8}, 100, 0);
  // A ritenuto over quarters 0 to 6 multiplies the effective tempo by 0.9 at each quarter crossed:
  // 100, then 90 after 1, then 81 after 2.
  ex.lyrics = {LyricLine{"_ritenuto", 0, 6}};
  start();
  runTo(0.5);
  EXPECT_NEAR(session.snapshot().effectiveTempo, 100, 1e-3);
  runTo(1.5);
  EXPECT_NEAR(session.snapshot().effectiveTempo, 90, 1e-3);
  runTo(2.5);
  EXPECT_NEAR(session.snapshot().effectiveTempo, 81, 1e-3);
  EXPECT_NEAR(session.snapshot().tempo, 100, 1e-6);  // the Tempo parameter itself is kept
  // The next run starts at the tempo again.
  session.startStop(false);
  start();
  runTo(0.5);
  EXPECT_NEAR(session.snapshot().effectiveTempo, 100, 1e-3);
}

TEST_F(SongSessionTest, MetronomeSoundsOncePerLoopAcrossTheWrap) {
  load(std::vector<int>(16, 1), 120, 0);
  ex.metronomeLength = 4;
  ex.metronome = {MetronomeNote{5, 40, 127, 0.0f, 0.5f, 0.5f}, MetronomeNote{5, 41, 127, 3.0f, 1.5f, 0.5f}};
  host.bank[5] = true;
  controls.metronomeVolume = 10;
  session.setControls(controls);
  start();
  runTo(11.9, 37);  // coarse passes: the wrap falls between two of them
  // Positions 0 to 11.9 span three loops of four quarters, so each metronome note starts three
  // times.
  EXPECT_EQ(host.count("bank", true, 40), 3);
  EXPECT_EQ(host.count("bank", true, 41), 3);
  // The note at 3 ends at 0.5 of the next loop, after the wrap (and once in the first loop, unheard).
  EXPECT_EQ(host.count("bank", false, 41), 3);
}

TEST_F(SongSessionTest, SeekingPastTheStartRestartsTheRun) {
  load(std::vector<int>(20, 1), 60, 4);
  start();
  runTo(10, 5);
  // At tempo 60 one second is one quarter, so -20 s from about 10 lands before the start and the
  // run restarts at -4 with its count-down.
  session.seek(-20000);
  session.clockPass();
  EXPECT_NEAR(position(), -4.0, 1e-9);
  EXPECT_EQ(host.count("cc", true, 112), 2);
  // Forward seeks move by time at the current tempo.
  runTo(2, 5);
  const double before = position();
  // 5000 ms at tempo 60 is 5 quarters, and the new position is read back without a clock pass.
  session.seek(5000);
  EXPECT_NEAR(position(), before + 5, 1e-9);
}

TEST_F(SongSessionTest, TempoZeroFreezesTheRunWithoutDividingByZero) {
  load(std::vector<int>(20, 1), 120, 0);
  start();
  runTo(2);
  // Tempo 0 stops the position, yet the effective tempo still reads 120 and the information text
  // prints 0.00.
  session.setTempo(0);
  const double frozen = position();
  for (int i = 0; i < 500; ++i) pass(1);
  EXPECT_DOUBLE_EQ(position(), frozen);
  const SongSnapshot s = session.snapshot();
  EXPECT_EQ(s.tempo, 0.0f);
  EXPECT_NEAR(s.effectiveTempo, 120, 1e-3);
  EXPECT_NE(informationText(s, "Flute").find("\nTempo: 0.00"), std::string::npos);
  // At tempo 60 one quarter takes 1000 ms, and the audio ratio becomes 60 / 120 = 0.5.
  session.setTempo(60);
  pass(1000);
  EXPECT_NEAR(position(), frozen + 1, 1e-6);
  EXPECT_NEAR(host.ratio, 0.5f, 1e-6);
}

TEST_F(SongSessionTest, AccompanimentPlaysOnlyWithoutAudioAndDrumsStayUntransposed) {
  for (bool audio : {false, true}) {
    SCOPED_TRACE(audio ? "audio loaded" : "no audio");
    // The host and fixture are reused for both cases, so the records are cleared and the exercise
    // is loaded again each time.
    host.notes.clear();
    host.audio = audio;
    load(std::vector<int>(8, 1), 120, 0);
    song.accompanimentPresent = true;
    song.length = 8;
    song.tracks = {AccompanimentTrack{0, 3, {{true, 0, 50, ""}, {false, 1, 50, ""}}, "Piano"},
                   AccompanimentTrack{0, 9, {{true, 0, 36, ""}, {false, 0.5f, 36, ""}}, "Drumset"}};
    host.bank[3] = host.bank[9] = true;
    // Transpose 14 moves pitched notes by 14 mod 12 = 2, so 50 sounds as 52 while the Drumset
    // track keeps 36; the test expects velocity 50 from accompaniment volume 5 and 70 for the
    // drums, matching metronome volume 7.
    controls.transpose = 14;
    controls.accompanimentVolume = 5;
    controls.metronomeVolume = 7;
    session.setControls(controls);
    start();
    runTo(2);
    if (audio) {
      EXPECT_EQ(host.count("bank", true), 0);
      continue;
    }
    ASSERT_EQ(host.count("bank", true), 2);
    EXPECT_EQ(host.count("bank", true, 52), 1);  // transposed by 14 mod 12
    EXPECT_EQ(host.count("bank", true, 36), 1);  // drums keep their notes
    EXPECT_EQ(host.count("bank", false), 2);
    for (const auto& n : host.notes)
      if (n.kind == "bank" && n.on) {
        EXPECT_EQ(n.value, n.note == 36 ? 70 : 50);  // volume x 0.1
      }
  }
}

TEST_F(SongSessionTest, TempoMapAndLayoutChangesFollowThePosition) {
  load(std::vector<int>(12, 1), 100, 0);
  // The tempo map drops to 50 at quarter 4, and the second layout begins at quarter 2 with root
  // 62.
  song.tempoMap = {TempoChange{0, 100}, TempoChange{4, 50}};
  ex.metronomeLength = 4;
  ex.layouts.push_back(KeyLayout{"", 62, {0, 2, 4, 5, 7, 9, 11, 12}, 2.0f, true});
  start();
  runTo(3.9);
  EXPECT_NEAR(session.snapshot().effectiveTempo, 100, 1e-3);
  runTo(4.1);
  EXPECT_NEAR(session.snapshot().effectiveTempo, 50, 1e-3);
  runTo(6.5, 3);
  // host.layouts keeps every setCurrentLayout call in order, so a repeated or missing switch
  // changes the list.
  EXPECT_EQ(host.layouts, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(session.snapshot().currentLayout, 1);
}

TEST_F(SongSessionTest, PracticeHoldsTheClockAndTheMemoryGameRunsNoStep) {
  load(std::vector<int>(8, 1), 120, 0);
  ex.metronomeLength = 4;
  ex.metronome = {MetronomeNote{5, 40, 127, 0.0f, 0.5f, 0.5f}};
  host.bank[5] = true;
  // In practice without rhythm the clock is held: the position stays at -1000, the value a stopped
  // run also shows, however much time passes.
  session.selectMode(ExerciseMode::PracticeWithoutRhythm);
  start();
  for (int i = 0; i < 1000; ++i) pass(1);
  EXPECT_EQ(position(), -1000);
  session.startStop(false);

  session.selectMode(ExerciseMode::MemoryGame);
  start();
  // At tempo 120, 500 ms is one quarter from 0, and no metronome note sounds even though bank 5 is
  // loaded.
  for (int i = 0; i < 500; ++i) pass(1);
  EXPECT_NEAR(position(), 1.0, 1e-9);  // no count-down; the demonstration advances
  EXPECT_EQ(host.count("bank", true), 0);
}

// ---------------------------------------------------------------- scoring through runs

class SongRunTest : public SongSessionTest {
 protected:
  // Plays key index k (1-based key) at the current position.
  void play(int k) { session.playerGesture(PlayerGesture{PlayerGesture::Kind::Key, k - 1}); }
  void frame() { session.update(); }
};

TEST_F(SongRunTest, APerfectRunEndsWithFullMarksAndTheResultText) {
  // With a count-down of 2 the run starts at -2; the two presses at -1 fall in the count-down,
  // where only the later one is kept, and it becomes the single wrong note.
  load({1, 2, 3, 4}, 120, 2);
  start();
  runTo(-1);
  play(5);  // count-down notes: only the last one stays, and it matches nothing
  play(6);
  for (int i = 0; i < 4; ++i) {
    runTo(i);
    frame();
    play(i + 1);
  }
  runTo(4.01);
  frame();
  const SongSnapshot s = session.snapshot();
  // Past the melody's end the run stops by itself: not playing, position back at -1000, a result
  // available and control change 116 sent once.
  EXPECT_FALSE(s.stopPlay);
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.position, -1000);
  ASSERT_TRUE(s.resultAvailable);
  EXPECT_EQ(s.result.matched, 4);
  EXPECT_EQ(s.result.wrongNotes, 1);
  EXPECT_GE(s.endMillis, 0);
  EXPECT_EQ(host.count("cc", true, 116), 1);
  // A semicolon in the instrument name shows as a space in the information text.
  EXPECT_NE(informationText(s, "Pan;Flute").find("Pan Flute\n"), std::string::npos);
  EXPECT_NE(informationText(s, "x").find("\n4 / 4 notes played\nAccuracy: 100%"), std::string::npos);
}

TEST_F(SongRunTest, PauseScoresSoFarAndSeekingBackForgetsLaterNotes) {
  load({1, 2, 3, 4, 5, 6, 7, 8}, 60, 0);
  start();
  for (int i = 0; i < 6; ++i) {
    runTo(i, 10);
    play(i + 1);
  }
  runTo(6.2, 10);
  session.setPaused(true);
  SongSnapshot s = session.snapshot();
  EXPECT_TRUE(s.paused);
  ASSERT_TRUE(s.resultAvailable);
  // At 6.2 entries 0 to 5 are due, since start + 0.5 <= 6.2, and all six were played.
  EXPECT_EQ(s.result.scorable, 6);
  EXPECT_EQ(s.result.matched, 6);
  const double frozen = s.position;
  pass(3000);
  EXPECT_DOUBLE_EQ(position(), frozen);
  session.seek(-3000);  // to 3.2: the notes at 4 and 5 are forgotten, and the run is scored again
  s = session.snapshot();
  // At 3.2 only entries 0 to 2 are due.
  EXPECT_EQ(s.result.scorable, 3);
  EXPECT_EQ(s.result.matched, 3);
  session.setPaused(false);
  // Resuming discards the paused result, and the position then runs on from 3.2 at one quarter per
  // second.
  EXPECT_FALSE(session.snapshot().resultAvailable);
  pass(1000);
  EXPECT_NEAR(position(), frozen - 3 + 1, 1e-6);
}

TEST_F(SongRunTest, RestsByLookingOutsideAndSoloLinesAreNotJudgedAgainstThePlayer) {
  // Entry 1 is a rest, answered by the Rest gesture; entry 3 lies in the solo and is unscored,
  // which leaves entries 0, 1, 2 and 4 to judge.
  load({1, kRestKey, 2, 3, 4}, 120, 0);
  ex.lyrics = {LyricLine{"_solo", 3, 4}};
  ex.melody[3].unscored = true;  // the solo's own note
  start();
  runTo(0);
  play(1);
  runTo(1);
  session.playerGesture(PlayerGesture{PlayerGesture::Kind::Rest, 0});
  runTo(2);
  play(2);
  runTo(3.1);
  frame();
  play(7);  // during the solo: not recorded
  EXPECT_TRUE(session.snapshot().unscoredNow);
  runTo(4);
  frame();
  play(4);
  runTo(4.6);  // the last note is judged once half a quarter has passed
  session.startStop(false);
  const ScoreResult r = session.result();
  EXPECT_EQ(r.matched, 4);
  EXPECT_EQ(r.scorable, 4);
  EXPECT_EQ(r.wrongNotes, 0);
}

TEST_F(SongRunTest, GuideFollowsTheMelodyAndPublishesTheExpectedNotes) {
  // Keys 1 and 3, then the semitone after key 3, then a centre entry that repeats the previous
  // pitch.
  load({1, 3, -3, kCentreKey}, 60, 0);
  start();
  runTo(0.95);
  frame();
  SongSnapshot s = session.snapshot();
  EXPECT_EQ(s.guide.entry, 1);  // the guide leads by an eighth
  EXPECT_GT(s.guide.moveFraction, 0.0f);
  runTo(1.0);
  frame();
  s = session.snapshot();
  // Key 3 on root 60 is 60 + 4 = 64, and the expected pair adds the next entry, the semitone 65.
  EXPECT_EQ(s.guide.guideNote, 64);
  EXPECT_EQ(host.expected[0], 64);
  EXPECT_EQ(host.expected[1], 65);  // semitone after key 3
  EXPECT_EQ(host.count("guide", true, 64), 1);
  runTo(3.0);
  frame();
  EXPECT_EQ(session.snapshot().guide.guideNote, 65);  // the centre repeats the note before
}

TEST_F(SongRunTest, FreePartPausesScoresAndContinuesFromItsEnd) {
  load({1, 2, 3, 4, 5, 6, 7, 8}, 120, 0);
  // The free part covers quarters 2 to 6; crossing its start pauses the run, scores it so far and
  // jumps to its end at 6.
  ex.lyrics = {LyricLine{"_freePart improvise", 2, 6}};
  start();
  runTo(0);
  play(1);
  runTo(2.05);
  frame();
  SongSnapshot s = session.snapshot();
  EXPECT_TRUE(s.paused);
  EXPECT_TRUE(s.freePart);
  EXPECT_TRUE(s.resultAvailable);
  EXPECT_DOUBLE_EQ(s.position, 6.0);
  session.setPaused(false);
  // 500 ms at tempo 120 is one quarter, so the run resumes from 6 to 7.
  pass(500);
  EXPECT_NEAR(position(), 7.0, 1e-6);
}

TEST_F(SongRunTest, APhraseMakesOnlyItsOwnKeysActive) {
  // Phrase marks on entries 0 and 3 split the melody into 1, 2, rest and 5, -6, 5; before the
  // first frame the keys of the whole melody are shown.
  load({1, 2, kRestKey, 5, -6, 5}, 120, 0);
  ex.melody[0].phraseMark = 1;
  ex.melody[3].phraseMark = 1;
  ex.keyState.used.assign(9, false);
  start();
  SongSnapshot s = session.snapshot();
  const unsigned startVersion = s.keysVersion;
  EXPECT_EQ(s.keys.used, (std::vector<bool>{false, true, true, false, false, true, false, false, false}));
  EXPECT_EQ(s.keys.semitoneMarker[6], 1u);
  EXPECT_EQ(s.keys.semitoneMarker[2], 2u);  // the gap after D is shown dimmed
  runTo(0.1);
  frame();
  s = session.snapshot();
  // Entering the first phrase bumps keysVersion, releases held player notes once and dims the
  // semitone after key 6 to marker 2, since that semitone belongs to the later phrase.
  EXPECT_GT(s.keysVersion, startVersion);
  EXPECT_EQ(s.keys.used, (std::vector<bool>{false, true, true, false, false, false, false, false, false}));
  EXPECT_EQ(s.keys.semitoneMarker[6], 2u);
  EXPECT_EQ(host.playerReleases, 1);
  runTo(3.1);
  frame();
  s = session.snapshot();
  // From 3.1 the second phrase leaves only key 5 active and sets the semitone marker back to 1.
  EXPECT_EQ(s.keys.used, (std::vector<bool>{false, false, false, false, false, true, false, false, false}));
  EXPECT_EQ(s.keys.semitoneMarker[6], 1u);
  // The next run starts with the whole melody's keys again.
  session.startStop(false);
  start();
  EXPECT_TRUE(session.snapshot().keys.used[1]);
}

// ---------------------------------------------------------------- practice and memory

TEST_F(SongRunTest, PracticeAdvancesOnCorrectNotesWrapsAndCallsTheRobot) {
  load({1, 2, 3}, 120, 0);
  // The robot's notes appear in the fake as midi records on channel 16.
  controls.playWithRobot = true;
  session.setControls(controls);
  session.selectMode(ExerciseMode::PracticeWithoutRhythm);
  start();
  frame();
  play(2);  // wrong: nothing changes
  EXPECT_EQ(session.snapshot().noteCounter, 0);
  play(1);
  EXPECT_EQ(session.snapshot().noteCounter, 1);
  EXPECT_EQ(session.snapshot().practicePlayed, 0);  // the guide shows it running out
  EXPECT_EQ(host.count("midi", true, 62), 1);  // the robot hears the next note on channel 16
  EXPECT_EQ(host.notes.back().channelOrInstrument, 16);
  play(2);
  play(3);
  const SongSnapshot s = session.snapshot();
  EXPECT_EQ(s.noteCounter, 0);  // wrapped after the last entry
  EXPECT_EQ(s.progressValue, 0);
  EXPECT_EQ(position(), -1000);
}

// The teacher's arrow keys lead: the player's notes and Undo move nothing.
TEST_F(SongRunTest, SlaveModeStepsTheCounterWithTheArrowKeysOnly) {
  load({1, 2, 3}, 120, 0);
  controls.slaveMode = true;
  session.setControls(controls);
  session.selectMode(ExerciseMode::PracticeWithoutRhythm);
  start();
  frame();
  SongSnapshot s = session.snapshot();
  EXPECT_TRUE(s.slaveMode);
  EXPECT_EQ(s.noteCounter, 1);  // entry 0 counts as played at once
  EXPECT_EQ(s.practicePlayed, 0);
  play(2);  // the right note, but the teacher leads
  session.undo();
  EXPECT_EQ(session.snapshot().noteCounter, 1);
  session.slaveStep(-1);  // not below 1
  EXPECT_EQ(session.snapshot().noteCounter, 1);
  for (int i = 0; i < 5; ++i) session.slaveStep(+1);  // up to the melody length
  s = session.snapshot();
  EXPECT_EQ(s.noteCounter, 3);
  // practicePlayed trails the counter by one: 3 and 2 at the top, then 2 and 1 after one step
  // back.
  EXPECT_EQ(s.practicePlayed, 2);
  session.slaveStep(-1);
  s = session.snapshot();
  EXPECT_EQ(s.noteCounter, 2);
  EXPECT_EQ(s.practicePlayed, 1);
  frame();
  EXPECT_EQ(session.snapshot().guide.entry, 2);
}

TEST_F(SongRunTest, UndoStepsBackOverRests) {
  struct Case {
    const char* name;
    int counter;
    std::vector<int> rests;
    int expected;
  } cases[] = {
      {"no rest", 5, {}, 3},
      {"entry 4 a rest", 5, {4}, 2},
      {"entries 3 and 4 rests", 5, {3, 4}, 1},
      {"counter 1", 1, {}, 1},
  };
  // From counter 5, undo lands on 3; each rest among entries 3 and 4 moves it one entry further
  // back, to 2 or 1, and 1 is the floor.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> keys = {1, 2, 3, 4, 5, 6, 7, 1};
    for (int r : c.rests) keys[static_cast<size_t>(r)] = kRestKey;
    load(keys, 120, 0);
    session.selectMode(ExerciseMode::PracticeWithoutRhythm);
    // setProgress before start sets the counter the run begins with.
    session.setProgress(c.counter);
    start();
    session.undo();
    EXPECT_EQ(session.snapshot().noteCounter, c.expected);
    session.startStop(false);
  }
}

TEST_F(SongRunTest, ProgressStepsByNotesPerStepAndFiveWithX5) {
  load(std::vector<int>(40, 1), 120, 0);
  controls.notesPerStep = 3;
  session.setControls(controls);
  session.selectMode(ExerciseMode::PracticeWithoutRhythm);
  // With three notes per step, one step moves progress from 0 to 3.
  session.stepProgress(+1);
  EXPECT_EQ(session.snapshot().progressValue, 3);
  controls.x5 = true;
  session.setControls(controls);
  session.stepProgress(+1);
  EXPECT_EQ(session.snapshot().progressValue, 10);
  session.setProgress(100);
  EXPECT_EQ(session.snapshot().progressValue, 38);  // melody length - 2
}

TEST_F(SongRunTest, MemoryGameGrowsItsSpanUntilTheMelodyIsDone) {
  // Seven notes and two notes per step: the span grows 3, 5, 7, and at 7 the whole melody has been
  // repeated.
  load({1, 2, 3, 4, 5, 6, 7}, 120, 0);
  controls.notesPerStep = 2;
  session.setControls(controls);
  session.selectMode(ExerciseMode::MemoryGame);
  std::vector<int> spans;
  for (int round = 0; round < 3; ++round) {
    SongSnapshot s = session.snapshot();
    spans.push_back(s.memorySpan);
    start();
    // During the demonstration gazePlaying is off and the guide walks entry by entry; it turns
    // back on once the demonstration ends.
    EXPECT_FALSE(host.gazePlaying);
    for (int i = 0; i <= s.memorySpan; ++i) {
      runTo(i + 0.2, 5);
      frame();
      if (i < s.memorySpan) {
        EXPECT_EQ(session.snapshot().guide.entry, i);
      }
    }
    // The extra 600 ms carry the clock past the demonstration's end before the player answers.
    pass(600);
    frame();
    s = session.snapshot();
    ASSERT_FALSE(s.demonstrating);
    EXPECT_TRUE(host.gazePlaying);
    for (int i = 0; i < s.memorySpan; ++i) {
      play(i + 1);
      pass(300);  // 0.25 s (seconds per quarter x 500 ms) later the answer is judged
      frame();
      frame();
    }
    frame();
    s = session.snapshot();
    EXPECT_EQ(s.memoryState, round < 2 ? MemoryState::SequenceRepeated : MemoryState::MelodyComplete);
  }
  EXPECT_EQ(spans, (std::vector<int>{3, 5, 7}));
  EXPECT_EQ(session.snapshot().feedback, MemoryFeedback::MelodyDone);
  EXPECT_EQ(informationText(session.snapshot(), "x").substr(informationText(session.snapshot(), "x").rfind('\n')),
            "\nProgress: 7 / 7");
}

TEST_F(SongRunTest, MemoryGameWrongAnswerAndTheControlLock) {
  load({1, 2, 3, 4}, 120, 0);
  session.selectMode(ExerciseMode::MemoryGame);
  play(3);  // entry 0 wants key 1
  // A wrong answer locks the controls at once; after 300 ms the feedback reads Wrong with the
  // counter kept at 0, and 4 s later the lock has lifted.
  EXPECT_TRUE(session.snapshot().controlsLocked);
  pass(300);
  frame();
  SongSnapshot s = session.snapshot();
  EXPECT_EQ(s.feedback, MemoryFeedback::Wrong);
  EXPECT_EQ(s.noteCounter, 0);
  pass(4000);
  EXPECT_FALSE(session.snapshot().controlsLocked);
}

}  // namespace
}  // namespace sorvane
