/*
 * Tests NoteSelector, which takes each gaze point through selectNotes, classifies it with the
 * NoteLayout and sends note events to the player. The fixture builds a free-play C major ring at
 * 1000x800 with key 1 on C4. Helpers turn a 1-based key, a direction in the band, or a key and
 * radius into a screen point. Events are read back as text whose last number is the source: 1 for
 * the main note, 2 for added chord tones. Each test sets the selector's options and context fields
 * for replay, chords, dwell choice, error silencing and velocity or expression mapping before
 * looking.
 */
#include "instrument/note_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "recording_player.h"
#include "settings/scales_file.h"

namespace sorvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<int> majorScale() { return expandOffsets({0, 2, 4, 5, 7, 9, 11}); }

class NoteSelectionTest : public ::testing::Test {
 protected:
  // The selector keeps the clock, layout and player, which are declared before it and so are built
  // first.
  NoteSelectionTest() : selector(clock, layout, player) {
    reset();
  }
  // This is called again after semitonesOn changes so that the marks and geometry follow the new
  // setting.
  void reset() {
    layout.resetFreePlay(majorScale(), 4, 12, 0);  // C4 = 60 on key 1
    layout.computeGeometry(1000, 800);
  }
  // Key k is 1-based, as on screen.
  void lookAtKey(int k) {
    const Point p = layout.keyPoint(k);
    selector.selectNotes(p.x, p.y);
  }
  // A point of the expression band in the direction of `keys` key units.
  void lookInBand(float keys) {
    const LayoutGeometry& g = layout.geometry();
    // Band points lie midway between the centre circle and the ring; key k spans k-1 to k key
    // units, so 0.5 is the middle of key 1.
    const Point p = layout.pointAt(keys * g.keyAngle, (g.centreRadius + g.innerRadius) / 2);
    selector.selectNotes(p.x, p.y);
  }
  void lookAtCentre() { selector.selectNotes(500, 400); }
  void lookOutside() { selector.selectNotes(5, 5); }
  void lookAtRadius(int k, float r) {
    // (k - 0.5) key units is the middle of key k, at the given distance from the centre.
    const Point p = layout.pointAt((k - 0.5f) * layout.geometry().keyAngle, r);
    selector.selectNotes(p.x, p.y);
  }

  ManualClock clock;
  NoteLayout layout;
  RecordingPlayer player;
  NoteSelector selector;
};

TEST_F(NoteSelectionTest, MovingToTheNextKeyMovesTheNote) {
  lookAtKey(3);
  EXPECT_THAT(player.take(), ElementsAre("on 64 70 1"));
  lookAtKey(4);
  // The old note ends before the new one starts; shownKey and soundingKey are 0-based, so key 4
  // reads as 3.
  EXPECT_THAT(player.take(), ElementsAre("off 64 1", "on 65 70 1"));
  EXPECT_EQ(selector.shownKey.load(), 3);
  EXPECT_EQ(selector.soundingKey.load(), 3);
  EXPECT_EQ(selector.noteState.load(), NoteState::Key);
}

TEST_F(NoteSelectionTest, RestingOnAKeyPlaysOnce) {
  for (int i = 0; i < 50; ++i) lookAtKey(5);
  // Looking again at the sounding key sends nothing more.
  EXPECT_THAT(player.take(), ElementsAre("on 67 70 1"));
  lookOutside();
  lookOutside();
  // Only the first look outside releases the note.
  EXPECT_THAT(player.take(), ElementsAre("off 67 1"));
  EXPECT_EQ(selector.noteState.load(), NoteState::Released);
}

// A fixation on the edge of the sounding key jitters across it by a few
// pixels; the note must neither flip to the neighbour nor restart.
TEST_F(NoteSelectionTest, JitterAcrossTheEdgeOfTheSoundingKeyKeepsTheNote) {
  const LayoutGeometry& g = layout.geometry();
  const float mid = (g.innerRadius + g.outerRadius) / 2;
  struct Edge {
    const char* name;
    float angle, radius;   // the point on the edge of key 3
    float dAngle, dRadius; // the jitter's direction
  } edges[] = {
      {"to key 4", 3 * g.keyAngle, mid, 1, 0},
      {"to the outside", 2.5f * g.keyAngle, g.outerRadius, 0, 1},
      {"to the band", 2.5f * g.keyAngle, g.innerRadius, 0, 1},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    // Each edge starts from silence, so the look at key 3 sounds afresh.
    selector.selectNotes(5, 5);
    player.take();
    lookAtKey(3);
    EXPECT_THAT(player.take(), ElementsAre("on 64 70 1"));
    for (int i = 0; i < 120; ++i) {
      // d takes the values -3, 3, 2 and 8 pixels, so the point crosses the edge by up to 8 px one
      // way and 3 px the other; dividing by the radius turns pixels into an angle along the arc.
      const float d = (i % 2 ? 3.0f : -3.0f) + (i % 5 == 0 ? 5.0f : 0.0f);
      const Point p = layout.pointAt(e.angle + e.dAngle * d / e.radius, e.radius + e.dRadius * d);
      selector.selectNotes(p.x, p.y);
    }
    EXPECT_THAT(player.take(), IsEmpty());
    // A look well inside the neighbour still moves the note.
    lookAtKey(4);
    EXPECT_THAT(player.take(), ElementsAre("off 64 1", "on 65 70 1"));
  }
}

TEST_F(NoteSelectionTest, AnUnusedKeyStopsTheNoteOnce) {
  // keyUsed is indexed here by the 1-based key: key 5 (note 67) is unused.
  layout.keyUsed[5] = false;
  lookAtKey(4);
  player.take();
  lookAtKey(5);
  // Looking at the unused key stops the sounding note and starts nothing; repeated looks send
  // nothing.
  EXPECT_THAT(player.take(), ElementsAre("off 65 1"));
  for (int i = 0; i < 5; ++i) lookAtKey(5);
  EXPECT_THAT(player.take(), IsEmpty());
  lookAtKey(6);
  // Nothing is sounding, so key 6 starts without an off first.
  EXPECT_THAT(player.take(), ElementsAre("on 69 70 1"));
}

TEST_F(NoteSelectionTest, CentreReplaysOnlyWhenReplayIsOn) {
  selector.options.replay = true;
  lookAtKey(1);
  // Moving into the band keeps the note sounding.
  lookInBand(0.5f);
  EXPECT_THAT(player.take(), ElementsAre("on 60 70 1"));
  lookAtCentre();
  lookAtCentre();
  // Two looks at the centre replay once: the note is stopped and started again.
  EXPECT_THAT(player.take(), ElementsAre("off 60 1", "on 60 70 1"));
  EXPECT_EQ(selector.lastEvent.load(), 0);
}

TEST_F(NoteSelectionTest, CentreDoesNothingWithoutReplayInFreePlay) {
  lookAtKey(2);
  lookInBand(1.5f);
  // Without replay, the centre leaves key 2's note sounding.
  lookAtCentre();
  EXPECT_THAT(player.take(), ElementsAre("on 62 70 1"));
}

TEST_F(NoteSelectionTest, InnerReleaseBandStopsTheNoteAndDisarmsReplay) {
  selector.options.replay = true;
  layout.params.innerRelease = 1;
  lookAtKey(1);
  // 0.9 of the inner radius lies in the release band when innerRelease is on.
  lookAtRadius(1, 0.9f * layout.geometry().innerRadius);
  EXPECT_THAT(player.take(), ElementsAre("on 60 70 1", "off 60 1"));
  lookAtCentre();
  // After the release band, the centre does not replay.
  EXPECT_THAT(player.take(), IsEmpty());
}

TEST_F(NoteSelectionTest, VelocityFollowsTheDistanceFromTheInnerEdge) {
  selector.options.distanceToVolume = true;
  selector.options.sensitivity = 2;
  const LayoutGeometry& g = layout.geometry();
  const float width = g.outerRadius - g.innerRadius;
  struct Case {
    float radius;
    const char* expected;
  };
  // With sensitivity 2, velocity rises from 30 at the inner edge to 110 at width/1.3 and stays
  // there out to the outer edge; halfway along, at width/2.6, it is 70.
  const Case cases[] = {
      {g.innerRadius + 0.001f, "on 60 30 1"},
      {g.innerRadius + width / 1.3f + 0.01f, "on 60 110 1"},
      {g.outerRadius, "on 60 110 1"},
      {g.innerRadius + width / 2.6f, "on 60 70 1"},
  };
  for (const Case& c : cases) {
    lookOutside();
    player.take();
    lookAtRadius(1, c.radius);
    EXPECT_THAT(player.take(), ElementsAre(c.expected)) << c.radius;
  }
}

TEST_F(NoteSelectionTest, VibratoFromTheDirectionInTheBand) {
  lookAtKey(4);  // sounding key index 3, centred at 3.5 key units
  const struct {
    float keys, target;
  } cases[] = {{3.5f, 127}, {3.0f, 63.5f}, {4.0f, 63.5f}, {2.5f, 0}, {6.0f, 0}};
  for (const auto& c : cases) {
    lookInBand(c.keys);
    EXPECT_NEAR(selector.vibratoTarget.load(), c.target, 0.05f) << c.keys;
    EXPECT_EQ(selector.noteState.load(), NoteState::Band);
  }
  // Key 1 is next to key 12 across angle zero.
  lookAtKey(12);
  // Key 12's middle is at 11.5 units; 0.25 lies 0.75 away across zero, so the target is 127 x
  // 0.25.
  lookInBand(0.25f);
  EXPECT_NEAR(selector.vibratoTarget.load(), 127 * 0.25f, 0.05f);
  // Band looks never change the note; key 12 is G5 (79).
  EXPECT_THAT(player.take(), ElementsAre("on 65 70 1", "off 65 1", "on 79 70 1"));
}

TEST_F(NoteSelectionTest, ChordTonesFromTheScale) {
  selector.options.chords = true;
  selector.options.third = selector.options.fifth = true;
  selector.options.seventh = false;
  lookAtKey(1);
  // Thirds and fifths are taken from the scale, not from fixed intervals: key 7 (B) gets D and F.
  EXPECT_THAT(player.take(), ElementsAre("on 60 70 1", "on 64 70 2", "on 67 70 2"));
  lookAtKey(7);
  EXPECT_THAT(player.take(), ElementsAre("off 60 1", "off 64 2", "off 67 2", "on 71 70 1", "on 74 70 2", "on 77 70 2"));

  lookOutside();
  selector.options.seventh = true;
  // The earlier look outside released the B chord; its off events arrive with this take.
  lookAtKey(1);
  EXPECT_THAT(player.take(),
              ElementsAre("off 71 1", "off 74 2", "off 77 2", "on 60 70 1", "on 64 70 2", "on 67 70 2", "on 71 70 2"));
  lookOutside();
  player.take();
  selector.options.powerChords = true;
  // Power chords add only the fifth above D, A (69).
  lookAtKey(2);
  lookOutside();
  EXPECT_THAT(player.take(), ElementsAre("on 62 70 1", "on 69 70 2", "off 62 1", "off 69 1"));
}

TEST_F(NoteSelectionTest, ChordSetKeysPlayWholeChords) {
  layout.applyChordSet({LayoutChord{"C", {48, 52, 55}}, LayoutChord{"F", {53, 57, 60}}});
  layout.computeGeometry(1000, 800);
  lookAtKey(2);
  // A chord-set key plays all its tones as source 1.
  EXPECT_THAT(player.take(), ElementsAre("on 53 70 1", "on 57 70 1", "on 60 70 1"));
  lookOutside();
  EXPECT_THAT(player.take(), ElementsAre("off 53 1", "off 57 1", "off 60 1"));
}

TEST_F(NoteSelectionTest, SemitoneKeyReplacesTheNote) {
  layout.params.semitonesOn = true;
  reset();
  lookAtKey(1);
  const Point s = layout.keyPoint(-1);
  selector.selectNotes(s.x, s.y);
  // Two looks at the semitone switch only once; the semitone replaces key 1's note.
  selector.selectNotes(s.x, s.y);
  EXPECT_THAT(player.take(), ElementsAre("on 60 70 1", "off 60 1", "on 61 70 1"));
  EXPECT_EQ(selector.currentSemitone.load(), 1);
  EXPECT_EQ(selector.noteState.load(), NoteState::Semitone);
  lookAtKey(3);
  EXPECT_THAT(player.take(), ElementsAre("off 61 1", "on 64 70 1"));
}

// The chord tones keep sounding under a semitone key; every later release,
// to a key or outside the ring, still ends them.
TEST_F(NoteSelectionTest, ChordTonesEndAfterASemitoneKey) {
  layout.params.semitonesOn = true;
  reset();
  selector.options.chords = true;
  selector.options.third = selector.options.fifth = true;
  selector.options.seventh = false;
  const Point s = layout.keyPoint(-1);
  lookAtKey(1);
  selector.selectNotes(s.x, s.y);
  // The semitone replaces only the main note; 64 and 67 keep sounding under 61.
  EXPECT_THAT(player.take(), ElementsAre("on 60 70 1", "on 64 70 2", "on 67 70 2", "off 60 1", "on 61 70 1"));
  lookOutside();
  EXPECT_THAT(player.take(), ElementsAre("off 61 1", "off 64 2", "off 67 2"));

  lookAtKey(1);
  selector.selectNotes(s.x, s.y);
  player.take();
  lookAtKey(3);
  // Moving to a key ends the semitone and the old chord tones before the new chord starts.
  EXPECT_THAT(player.take(), ElementsAre("off 61 1", "off 64 2", "off 67 2", "on 64 70 1", "on 67 70 2", "on 71 70 2"));
  // Switching chords off while they sound does not strand them.
  selector.options.chords = false;
  lookOutside();
  // The release still ends the chord tones even though chords are now off.
  EXPECT_THAT(player.take(), ElementsAre("off 64 1", "off 67 2", "off 71 2"));
}

TEST_F(NoteSelectionTest, SilenceErrorsLetsOnlyExpectedNotesSound) {
  layout.freePlay = false;
  selector.context.freePlay = false;
  selector.context.songRunning = true;
  selector.options.silenceErrors = true;
  // Only 64 is expected, so key 1's 60 stays silent.
  selector.context.expectedNotes[0] = 64;
  lookAtKey(1);
  EXPECT_THAT(player.take(), IsEmpty());
  lookAtKey(3);
  EXPECT_THAT(player.take(), ElementsAre("on 64 70 1"));
  lookAtKey(4);  // a wrong note leaves the previous one switched off
  EXPECT_THAT(player.take(), ElementsAre("off 64 1"));
}

TEST_F(NoteSelectionTest, NothingHappensWhileAPageIsOpen) {
  selector.context.playBlocked = true;
  lookAtKey(1);
  EXPECT_THAT(player.take(), IsEmpty());
}

TEST_F(NoteSelectionTest, DwellChoicePlaysForTwoSeconds) {
  selector.options.dwellNotes = true;
  lookAtKey(1);
  EXPECT_THAT(player.take(), IsEmpty());  // the gaze alone plays nothing

  // The chosen key plays at the next selectNotes call, from any gaze point.
  selector.chooseDwellKey(3);
  selector.selectNotes(5, 5);  // wherever the gaze is, the chosen key sounds
  EXPECT_THAT(player.take(), ElementsAre("on 64 70 1"));
  clock.advanceMillis(1000);
  selector.chooseDwellKey(4);  // another choice moves the note and restarts the 2 s
  selector.selectNotes(5, 5);
  EXPECT_THAT(player.take(), ElementsAre("off 64 1", "on 65 70 1"));
  // Exactly 2000 ms after the second choice the note still sounds; 1 ms more ends it, and
  // dwellTime then reads -1.
  clock.advanceMillis(2000);
  selector.selectNotes(5, 5);
  EXPECT_THAT(player.take(), IsEmpty());
  clock.advanceMillis(1);
  selector.selectNotes(5, 5);
  EXPECT_THAT(player.take(), ElementsAre("off 65 1"));
  EXPECT_EQ(selector.dwellTime(), -1);
  // After the timeout, the gaze alone still plays nothing while dwell notes are on.
  lookAtKey(6);
  EXPECT_THAT(player.take(), IsEmpty());
}

TEST_F(NoteSelectionTest, ExpressionIsSmoothedAndSentOnChange) {
  selector.context.frameRate = 10;  // smoothing step 0.15
  lookAtKey(2);
  lookInBand(1.5f);
  // Key 2's middle is at 1.5 units, so the vibrato target is 127; one update moves the smoothed
  // value to 0.075 of it.
  selector.updateExpression();
  EXPECT_NEAR(selector.vibrato.load(), 0.075f * 127, 1e-3);
  selector.updateExpression();
  // Each update sends the changed value to the player: 9, then 18.
  EXPECT_THAT(player.vibrato, ElementsAre(9, 18));
  EXPECT_THAT(player.volume, IsEmpty());  // distance to volume is off

  selector.options.distanceToVolume = true;
  lookOutside();
  // The outer edge gives a velocity of 110, so the note starts at the volume the band will target.
  lookAtRadius(1, layout.geometry().outerRadius);  // target 110, note at 110
  lookInBand(0.5f);
  selector.updateExpression();
  // Volume is sent only once distance to volume is on.
  EXPECT_THAT(player.volume, ElementsAre(110));
}

TEST_F(NoteSelectionTest, ConcurrentCallersLeaveNotesBalanced) {
  auto sweep = [this](int offset) {
    // Two threads call selectNotes on offset key sweeps at the same time.
    for (int i = 0; i < 2000; ++i) lookAtKey(1 + (i + offset) % 12);
  };
  std::thread other(sweep, 5);
  sweep(0);
  other.join();
  lookOutside();
  int balance = 0;
  // On events are counted against off events; after the final release the two must match.
  for (const std::string& e : player.events) balance += e.rfind("on ", 0) == 0 ? 1 : -1;
  EXPECT_EQ(balance, 0);
}

}  // namespace
}  // namespace sorvane
