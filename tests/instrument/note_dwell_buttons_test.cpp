/*
 * Drives NoteDwellButtons frame by frame against a real NoteSelector and NoteLayout, with a manual
 * clock and a player that records note events as text. The fixture builds a free-play C major ring
 * with semitones on at 1000x800 and turns on dwell notes in the selector. It then rebuilds the
 * buttons from that layout. gazeFor advances the clock and passes the same point as both gaze and
 * mouse to each update. The tests check that buttons sit on the key points, that a key sounds only
 * after the dwell and stops by itself two seconds later, and which semitone and centre buttons
 * exist.
 */
#include "instrument/note_dwell_buttons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_player.h"
#include "settings/scales_file.h"

namespace sorvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<int> majorScale() { return expandOffsets({0, 2, 4, 5, 7, 9, 11}); }

class NoteDwellButtonsTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order, so clock, layout and player exist before the
  // selector that takes them, and the selector exists before the buttons.
  NoteDwellButtonsTest() : selector(clock, layout, player), buttons(layout, selector) {
    layout.params.semitonesOn = true;
    layout.resetFreePlay(majorScale(), 4, 12, 0);
    layout.computeGeometry(1000, 800);
    selector.options.dwellNotes = true;
    ctx.clock = &clock;
    ctx.windowWidth = 1000;
    ctx.windowHeight = 800;
    // The rebuild comes after computeGeometry, so the buttons take their positions from the
    // computed key points.
    buttons.rebuild(ctx, &dwell, &alive, Color(255, 255, 255));
  }
  // Runs frames of 33 ms with the gaze at p for `millis`.
  void gazeFor(Point p, int millis) {
    // The loop rounds up to whole 33 ms frames: 400 gives 13 frames or 429 ms, 200 gives 7 frames
    // or 231 ms, and 1800 gives 55 frames or 1815 ms.
    for (int t = 0; t < millis; t += 33) {
      clock.advanceMillis(33);
      ctx.gazePoint = p;
      ctx.mouse = p;
      buttons.update(ctx, conditions);
    }
  }

  ManualClock clock{1000000};
  NoteLayout layout;
  RecordingPlayer player;
  NoteSelector selector;
  NoteDwellButtons buttons;
  UiContext ctx;
  NoteButtonConditions conditions;
  uint32_t dwell = 500000, alive = 300000;
};

TEST_F(NoteDwellButtonsTest, ButtonsSitOnTheirKeys) {
  // There is one more note button than there are keys; index 0 is not compared with a key point
  // here, while semitone buttons start at index 0 for the step after key 1.
  ASSERT_EQ(buttons.noteButtons.size(), 13u);
  ASSERT_EQ(buttons.semitoneButtons.size(), 12u);
  for (int k = 1; k <= 12; ++k) {
    const Point key = layout.keyPoint(k);
    // Button centres are stored as fractions of the window, hence the scaling by 1000 and 800.
    EXPECT_NEAR(buttons.noteButtons[k].centreX * 1000, key.x, 0.01f);
    EXPECT_NEAR(buttons.noteButtons[k].centreY * 800, key.y, 0.01f);
    const Point semi = layout.keyPoint(-k);
    EXPECT_NEAR(buttons.semitoneButtons[k - 1].centreX * 1000, semi.x, 0.01f);
  }
  const LayoutGeometry& g = layout.geometry();
  // Note buttons are capped at 0.125 or 0.17 of a key's angle, whichever is smaller, and semitone
  // buttons are 0.7 of that.
  EXPECT_FLOAT_EQ(buttons.noteButtonSize(), std::min(0.25f * 0.5f, 0.17f * g.keyAngle));
  EXPECT_FLOAT_EQ(buttons.semitoneButtons[0].size, 0.7f * buttons.noteButtonSize());
}

TEST_F(NoteDwellButtonsTest, KeySoundsAfterDwellAndStopsTwoSecondsLater) {
  const Point key3 = layout.keyPoint(3);
  gazeFor(key3, 400);
  EXPECT_THAT(player.take(), IsEmpty());
  gazeFor(key3, 200);
  // After 660 ms of gaze, key 3 (E, 64) sounds with velocity 70 from source 1; at 429 ms it was
  // still too early.
  EXPECT_THAT(player.take(), ElementsAre("on 64 70 1"));
  EXPECT_EQ(buttons.dwellChosenKey(), 3);
  gazeFor(Point{5, 5}, 1800);  // looking elsewhere changes nothing
  EXPECT_THAT(player.take(), IsEmpty());
  // After 1815 ms the chosen note still sounds; 330 ms more passes the two seconds and ends it.
  gazeFor(Point{5, 5}, 300);
  EXPECT_THAT(player.take(), ElementsAre("off 64 1"));
  EXPECT_FALSE(buttons.noteButtons[3].selected);
}

TEST_F(NoteDwellButtonsTest, AnotherChoiceMovesTheNoteAtOnce) {
  gazeFor(layout.keyPoint(3), 600);
  gazeFor(layout.keyPoint(5), 600);
  EXPECT_THAT(player.take(), ElementsAre("on 64 70 1", "off 64 1", "on 67 70 1"));
  gazeFor(Point{5, 5}, 1500);
  // The second choice stopped 64 and started 67 at once, so the two seconds count from that
  // choice.
  EXPECT_THAT(player.take(), IsEmpty());  // the 2 s started again with key 5
  gazeFor(Point{5, 5}, 600);
  EXPECT_THAT(player.take(), ElementsAre("off 67 1"));
}

TEST_F(NoteDwellButtonsTest, SemitoneAndCentreButtonsOnlyWhereTheyApply) {
  gazeFor(layout.keyPoint(-3), 700);  // no semitone between E and F
  EXPECT_THAT(player.take(), IsEmpty());
  // The step after key 1 is marked, so its semitone button plays 61.
  gazeFor(layout.keyPoint(-1), 700);
  EXPECT_THAT(player.take(), ElementsAre("on 61 70 1"));

  gazeFor(layout.keyPoint(kCentreKey), 2500);  // replay off: no centre button
  // With no centre button, only the two-second timeout ends 61.
  EXPECT_THAT(player.take(), ElementsAre("off 61 1"));
  // Replay must be on both in the button conditions and in the selector before a centre button
  // appears and replays.
  conditions.replay = true;
  selector.options.replay = true;
  gazeFor(layout.keyPoint(1), 700);
  player.take();
  gazeFor(layout.keyPoint(kCentreKey), 700);
  // The centre button replays the last key: 60 is stopped and started again.
  EXPECT_THAT(player.take(), ElementsAre("off 60 1", "on 60 70 1"));
}

}  // namespace
}  // namespace sorvane
