// The guidance drawing, read back from a recording Graphics.

#include "instrument/guidance_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/fake_graphics.h"
#include "recording_player.h"
#include "settings/scales_file.h"

namespace sorvane {
namespace {

// Uses a 7-key major scale laid out for a 1000 x 800 canvas. The song is loaded, is not free play,
// and is 8 notes long. Tempo 60 makes one quarter last one second, which is how the tests turn
// quarters into milliseconds.
class GuidanceViewTest : public ::testing::Test {
 protected:
  GuidanceViewTest() {
    layout.resetFreePlay(expandOffsets({0, 2, 4, 5, 7, 9, 11}), 4, 7, 0);
    layout.computeGeometry(1000, 800);
    s.loaded = true;
    s.freePlay = false;
    s.melodyLength = 8;
    s.effectiveTempo = 60;
  }
  // Play with rhythm, a 4-quarter entry on key 2 starting at 0, key 3 next.
  void rhythmAt(double position) {
    s.mode = ExerciseMode::PlayWithRhythm;
    s.playing = s.stopPlay = true;
    s.position = position;
    s.guide.active = true;
    s.guide.entry = 0;
    s.guide.target = s.guide.previousTarget = 2;
    s.guide.start = 0;
    s.guide.duration = 4;
    // The fraction left is (start + duration - 0.125 - position) / duration. At position 0 that is
    // 3.875 / 4 = 0.969, and at position 3 it is 0.875 / 4 = 0.219.
    s.guide.remaining = static_cast<float>((0 + 4 - 0.125 - position) / 4);
    s.guide.lookAhead[0] = 3;
    s.guide.lookAheadCount = 1;
  }
  // Each call draws into a fresh recorder, so one position's calls never mix with another's.
  RecordingGraphics draw() {
    RecordingGraphics g(1000, 800);
    view.draw(g, s, v);
    return g;
  }
  // Expected circle radii are written as fractions of the ring's outer diameter.
  float d() const { return layout.geometry().outerDiameter; }

  ManualClock clock;
  NoteLayout layout;
  RecordingPlayer player;
  // Members are built in declaration order. The selector needs the clock, layout and player to
  // exist first, and the view needs the layout and the selector.
  NoteSelector selector{clock, layout, player};
  GuidanceView view{layout, selector};
  SongSnapshot s;
  GuidanceViewState v;
};

TEST_F(GuidanceViewTest, AFourQuarterEntryCountsDownWhileItsSectorShrinks) {
  std::vector<std::string> numbers;
  size_t lastPoints = 1000;
  for (double p : {0.0, 1.0, 2.0, 3.0}) {
    rhythmAt(p);
    const RecordingGraphics g = draw();
    for (const DrawCall& t : g.of("text"))
      if (t.color == Color(150, 150, 150)) numbers.push_back(t.text);
    const auto sectors = g.of("polygon");
    ASSERT_EQ(sectors.size(), 1u);
    // lastPoints starts at 1000, so the first sector only has to have fewer than 1000 points.
    // After that, every quarter must draw fewer points than the one before.
    EXPECT_LT(sectors[0].points.size(), lastPoints);
    lastPoints = sectors[0].points.size();
  }
  // The grey count shows the whole quarters still to come: 3 at position 0, down to 0 at position
  // 3.
  EXPECT_EQ(numbers, (std::vector<std::string>{"3", "2", "1", "0"}));
}

TEST_F(GuidanceViewTest, FlashingInnerDiscFollowsTheQuarterBeats) {
  v.flashing = true;
  // The inner disc (0.07 of the diameter) is red at 0.1 quarter past a beat and black again by
  // 0.3.
  for (auto [p, colour] : {std::pair{1.1, Color(255, 70, 50)}, std::pair{1.3, Color(0, 0, 0)}}) {
    SCOPED_TRACE(p);
    rhythmAt(p);
    const RecordingGraphics g = draw();
    bool found = false;
    for (const DrawCall& c : g.of("circle"))
      if (std::fabs(c.r - 0.07f * d()) < 1e-3f) {
        EXPECT_EQ(c.color, colour);
        found = true;
      }
    EXPECT_TRUE(found);
  }
}

TEST_F(GuidanceViewTest, WithoutTheVisualGuideOnlyLyricsAreDrawn) {
  rhythmAt(1.0);
  s.lyrics = "Alas my love";
  v.guideStyle = GuideStyle::None;
  const RecordingGraphics g = draw();
  EXPECT_TRUE(g.of("circle").empty());
  EXPECT_TRUE(g.of("arrow").empty());
  // With GuideStyle::None, the lyrics are the only text drawn.
  EXPECT_EQ(g.texts(), (std::vector<std::string>{"Alas my love"}));
}

TEST_F(GuidanceViewTest, LookAheadMarksTheNextTargetInTheLastFifthOfASecond) {
  // 0.075 s is inside the last 0.2 s, so the look-ahead bar and the small circle on key 3 appear.
  rhythmAt(3.8);  // 0.075 quarter left at tempo 60: 0.075 s
  const RecordingGraphics g = draw();
  EXPECT_EQ(g.of("rotatedRect").size(), 1u);  // the bar to the next target
  const Point t1 = layout.keyPoint(3);
  bool small = false;
  for (const DrawCall& c : g.of("circle"))
    if (std::fabs(c.x - t1.x) < 1e-3f && std::fabs(c.r - 0.03f * d()) < 1e-3f) small = true;
  EXPECT_TRUE(small);
}

TEST_F(GuidanceViewTest, PracticeShowsThePlayedNoteRunningOutThenTheNextTargetShakes) {
  s.mode = ExerciseMode::PracticeWithoutRhythm;
  s.stopPlay = true;
  s.guide.active = true;
  s.guide.entry = s.noteCounter = 1;
  s.guide.target = 3;
  s.guide.previousTarget = 2;
  s.guide.duration = 1;
  s.practicePlayed = 0;
  s.practicePlayedKey = s.practicePlayedPreviousKey = 2;
  s.practicePlayedDuration = 1;  // 1000 ms at tempo 60
  s.practiceGestureMillis = 1000;
  const auto guideMarksAt = [&](const RecordingGraphics& g) {
    std::vector<Point> at;
    for (const DrawCall& c : g.of("circle"))
      if (std::fabs(c.r - 0.08f * d()) < 1e-3f) at.push_back(Point{c.x, c.y});
    return at;
  };
  const Point played = layout.keyPoint(2), next = layout.keyPoint(3);
  // The gesture began at 1000 ms and the played note lasts 1000 ms, so at 1500 ms half of it is
  // left. The guide mark (0.08 of the diameter) still sits on the played key.
  v.now = 1500;
  RecordingGraphics g = draw();
  auto marks = guideMarksAt(g);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NEAR(marks[0].x, played.x, 1e-3f);
  EXPECT_EQ(g.of("polygon").size(), 1u);  // half of the played note left
  EXPECT_EQ(g.of("arrow").size(), 2u);    // the arrow pair towards the next target
  // At 2500 ms the played note ran out 500 ms ago. The mark moves to the next target and may shift
  // sideways by at most 10 px.
  v.now = 2500;
  g = draw();
  marks = guideMarksAt(g);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NEAR(marks[0].y, next.y, 1e-3f);
  EXPECT_LE(std::fabs(marks[0].x - next.x), 0.01f * 1000 + 1e-3f);  // shaking about the next target

  // In slave mode the played note stays marked until the teacher moves on,
  // and after the last note the mark rests there.
  s.slaveMode = true;
  // Counter 1 means the teacher has not moved on yet. Counter 8 equals melodyLength, which is the
  // last note.
  for (int counter : {1, 8}) {
    SCOPED_TRACE(counter);
    s.noteCounter = counter;
    g = draw();
    marks = guideMarksAt(g);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0].x, played.x, 1e-3f);
    EXPECT_NEAR(marks[0].y, played.y, 1e-3f);
  }
}

TEST_F(GuidanceViewTest, MetronomeViewOneShowsBarBeatAndTheFilledCircle) {
  s.countDownLength = 3;
  s.position = 7.5;
  RecordingGraphics g(1000, 800);
  // 7.5 quarters in bars of 3 is two full bars plus 1.5 quarters. That matches the texts "3" (bar)
  // and "2" (beat), and the second of the three circles being filled.
  view.drawMetronome(g, s, 1);
  EXPECT_EQ(g.texts(), (std::vector<std::string>{"3", "2"}));
  const auto circles = g.of("circle");
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_FALSE(circles[0].fill);
  EXPECT_TRUE(circles[1].fill);
  EXPECT_FALSE(circles[2].fill);
}

TEST_F(GuidanceViewTest, CountDownNumberAndEndOfRunSummary) {
  // At position -2.5 the run has not started yet, so the count-down number is drawn in the Huge
  // font.
  rhythmAt(-2.5);
  s.countDown = 3;
  s.firstKey = 2;
  RecordingGraphics g(1000, 800);
  view.drawCountDown(g, s);
  const auto texts = g.of("text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "3");
  EXPECT_EQ(texts[0].font, FontSize::Huge);
  // A first entry on the centre or a rest: the disc stands there.
  for (int first : {kCentreKey, kRestKey}) {
    s.firstKey = first;
    RecordingGraphics cg(1000, 800);
    view.drawCountDown(cg, s);
    const auto discs = cg.of("circle");
    ASSERT_EQ(discs.size(), 1u);
    // With the centre or a rest as the first key, the single disc is drawn at that key's own
    // point.
    EXPECT_NEAR(discs[0].x, layout.keyPoint(first).x, 1e-3f);
    EXPECT_NEAR(discs[0].y, layout.keyPoint(first).y, 1e-3f);
  }

  s.endMillis = 10000;
  s.result.accuracy = 87.5f;
  // The percentages are truncated, not rounded: 87.5 shows as 87% and 91.99 as 91%.
  s.result.totalScore = 91.99f;
  // The run ended at 10000 ms. The summary still shows 2 s later and is gone 5 s later.
  for (auto [now, shown] : {std::pair{12000, true}, std::pair{15000, false}}) {
    v.now = now;
    RecordingGraphics sg(1000, 800);
    view.drawSummary(sg, s, v);
    const std::vector<std::string> expected =
        shown ? std::vector<std::string>{"accuracy: 87%", "score:        91%"} : std::vector<std::string>{};
    EXPECT_EQ(sg.texts(), expected);
  }
}

TEST_F(GuidanceViewTest, MemoryFeedbackPictures) {
  s.mode = ExerciseMode::MemoryGame;
  s.memorySpan = 3;
  v.correct = ImageHandle{1, 10, 10};
  v.error = ImageHandle{2, 10, 10};
  // band is the ring's radial thickness. Feedback pictures are 0.15 of it, or 0.25 for a wrong
  // answer.
  const float band = (layout.geometry().outerRel - layout.geometry().innerRel) * layout.geometry().ringHeight;
  struct Case {
    MemoryFeedback feedback;
    size_t images;
    Color tint;
    float side;
  } cases[] = {{MemoryFeedback::Correct, 1, Color(0, 255, 0), 0.15f * band},
               {MemoryFeedback::SequenceDone, 1, Color(0, 0, 255), 0.15f * band},
               {MemoryFeedback::MelodyDone, 2, Color(0, 255, 0), 0.15f * band},
               {MemoryFeedback::Wrong, 1, Color(255, 0, 0), 0.25f * band},
               {MemoryFeedback::None, 0, Color(), 0}};
  for (const Case& c : cases) {
    s.feedback = c.feedback;
    const RecordingGraphics g = draw();
    const auto images = g.of("image");
    ASSERT_EQ(images.size(), c.images);
    for (const DrawCall& i : images) {
      EXPECT_EQ(i.color, c.tint);
      EXPECT_NEAR(i.w, c.side, 1e-3f);
    }
  }
}

}  // namespace
}  // namespace sorvane
