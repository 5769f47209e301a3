/*
 * Tests NoteLayout on a free-play major scale from C4 spread over twelve keys of a 1000x800
 * window. The layout turns a window size into ring radii and sorts screen points into regions and
 * keys. It gives each on-screen key a point and a note, and it also holds semitone marks,
 * chord-set keys, exercise layouts and the transpose that fits them to an instrument. SetUp fills
 * the scale and computes geometry once. Tests that change rotation or the semitone setting call
 * resetFreePlay or computeGeometry again before querying.
 */
#include "instrument/note_layout.h"
#include "settings/scales_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// Major scale expanded to 36 entries, as the scale reader delivers it.
std::vector<int> majorScale() { return expandOffsets({0, 2, 4, 5, 7, 9, 11}); }

class NoteLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout.resetFreePlay(majorScale(), 4, 12, 0);
    layout.computeGeometry(1000, 800);
  }
  NoteLayout layout;
};

// The ring is measured on the height of the largest 16:9 area: the window's
// height on a wide window, 0.5625 of its width on a tall one, so the ring
// keeps clear of the buttons in the corners of a 5:4 screen.
TEST_F(NoteLayoutTest, GeometryFollowsTheReferenceLength) {
  struct Case {
    int w, h;
    float unit;
  } cases[] = {{1600, 800, 800}, {1366, 768, 768}, {1000, 800, 562.5f}, {1280, 1024, 720}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    layout.params.semitonesOn = false;
    layout.computeGeometry(c.w, c.h);
    const LayoutGeometry& g = layout.geometry();
    EXPECT_FLOAT_EQ(g.ringHeight, c.unit);
    EXPECT_FLOAT_EQ(g.outerRadius, c.unit / 2 * 1.1f);
    EXPECT_FLOAT_EQ(g.innerRadius, c.unit / 2 * 0.6f);
    EXPECT_FLOAT_EQ(g.centreRadius, c.unit * 0.11f * 1.1f);
    // The semitone radius is the chord of one 30-degree key, 2R sin(pi/12), scaled by 0.33.
    EXPECT_NEAR(g.semitoneRadius, 2 * g.outerRadius * std::sin(kPi / 12) * 10 * 0.033f, 1e-3);
    // With semitones on, the ring shrinks to an outer radius of half the unit and an inner radius
    // of a quarter of it.
    layout.params.semitonesOn = true;
    layout.computeGeometry(c.w, c.h);
    EXPECT_NEAR(layout.geometry().outerRadius, c.unit / 2, 1e-3);
    EXPECT_NEAR(layout.geometry().innerRadius, c.unit / 2 * 0.5f, 1e-3);
  }
}

TEST_F(NoteLayoutTest, HitTestClassifiesInTheDocumentedOrder) {
  layout.params.innerRelease = 1;
  layout.computeGeometry(1000, 800);
  const float outer = layout.geometry().outerRadius;
  struct Case {
    const char* what;
    float x, y;
    Region region;
    int key;
  };
  // With the 562.5 unit and semitones off, as these cases need, the ring spans 168.75 to about
  // 309.4 from the centre (500, 400). So x 200 lies 300 out on the ring, x 650 lies 150 out in the
  // band and x 741 lies 241 out. Keys run 30 degrees each from straight left, through straight
  // down for key 4, to straight right for key 7; the expected keys here are 0-based. A point
  // exactly on the outer circle still counts as ring.
  const Case cases[] = {
      {"straight left on the ring is key 1", 200, 400, Region::Key, 0},
      {"just above it is key 12", 200, 399, Region::Key, 11},
      {"just below it is key 1", 200, 401, Region::Key, 0},
      {"exactly on the outer circle is on the ring", 500 - outer, 400, Region::Key, 0},
      {"just beyond the outer circle", 500 - outer - 0.5f, 400, Region::Outside, 0},
      {"window centre", 500, 400, Region::Centre, 0},
      {"between centre and band", 600, 400, Region::Expression, 0},
      {"inner release band", 650, 400, Region::ReleaseBand, 0},
      {"just past the inner edge (right is key 7)", 741, 400, Region::Key, 6},
      {"straight down is key 4", 500, 700, Region::Key, 3},
  };
  for (const Case& c : cases) {
    const HitResult h = layout.hitTest(c.x, c.y);
    EXPECT_EQ(h.region, c.region) << c.what;
    if (c.region == Region::Key) {
      EXPECT_EQ(h.key, c.key) << c.what;
    }
  }
  // innerRelease is read at hit time: without recomputing the geometry, the same point falls back
  // to the expression region.
  layout.params.innerRelease = 0;
  EXPECT_EQ(layout.hitTest(650, 400).region, Region::Expression);
}

TEST_F(NoteLayoutTest, RotationPutsKeyOneAtTheTop) {
  layout.params.rotated = true;
  layout.resetFreePlay(majorScale(), 4, 12, 0);
  layout.computeGeometry(1000, 800);
  // Rotated, the boundary between key 12 and key 1 lies straight up, with key 1 just to the left
  // of it.
  EXPECT_EQ(layout.hitTest(490, 100).key, 0);
  EXPECT_EQ(layout.hitTest(510, 100).key, 11);
  const Point p = layout.keyPoint(1);
  const float mid = (layout.geometry().innerRadius + layout.geometry().outerRadius) / 2;
  // Key 1's point sits left of the top at the key's middle angle, 15 degrees from vertical.
  EXPECT_LT(p.y, 400 - mid * std::cos(kPi / 12) + 1);
  EXPECT_LT(p.x, 500);

  layout.rotation = 0;
  // From 0, a quarter turn lands on 3pi/2, not on -pi/2.
  layout.rotateQuarter();
  EXPECT_FLOAT_EQ(layout.rotation, 3 * kPi / 2);
}

TEST_F(NoteLayoutTest, RadiusSteppersKeepTheRingAtLeastTwoWide) {
  // Stepper values are tenths of the factor and stay at least two apart: outer 7 is raised to 8
  // against inner 6, and inner 9 is cut to 6 against outer 8.
  EXPECT_EQ(layout.setOuterStepper(7), 8);  // inner is 6
  EXPECT_FLOAT_EQ(layout.params.outerFactor, 0.8f);
  EXPECT_EQ(layout.setInnerStepper(9), 6);
  EXPECT_EQ(layout.setInnerStepper(3), 3);
  EXPECT_EQ(layout.setOuterStepper(5), 5);
  EXPECT_FLOAT_EQ(layout.params.innerFactor, 0.3f);
}

TEST_F(NoteLayoutTest, KeyPointsOfTheKeyIndexConvention) {
  EXPECT_FLOAT_EQ(layout.keyPoint(kCentreKey).x, 500);
  // The rest key's point lies to the right of the ring on the horizontal centre line, at 950 for
  // this width.
  EXPECT_FLOAT_EQ(layout.keyPoint(kRestKey).x, 950);
  EXPECT_FLOAT_EQ(layout.keyPoint(kRestKey).y, 400);
  // Every key point classifies as its own key.
  for (int k = 1; k <= 12; ++k) {
    const Point p = layout.keyPoint(k);
    // keyPoint takes 1-based keys while hitTest reports 0-based ones.
    EXPECT_EQ(layout.hitTest(p.x, p.y).key, k - 1) << k;
  }
}

TEST_F(NoteLayoutTest, NotesOfFreePlayScaleAndFirstNote) {
  // Octave 4 puts C4 = 60 on key 1; key 8 is the next C.
  EXPECT_EQ(layout.keyNote(1), 60);
  EXPECT_EQ(layout.keyNote(3), 64);
  EXPECT_EQ(layout.keyNote(8), 72);
  // The semitone after key 1 is one above its note.
  EXPECT_EQ(layout.semitoneNote(1), 61);
  layout.params.transpose = 2;
  EXPECT_EQ(layout.keyNote(1), 62);
  layout.params.transpose = -14;
  // First note 2 starts the ring on E (64), and the transpose of -14 is brought within an octave
  // to -2; the chord scale keeps 34 of the 36 expanded entries.
  layout.resetFreePlay(majorScale(), 4, 12, 2);
  EXPECT_EQ(layout.params.transpose, -2);
  EXPECT_EQ(layout.keyNote(1), 64 - 2);
  EXPECT_EQ(layout.chordScale.size(), 34u);
}

TEST_F(NoteLayoutTest, SemitoneMarksOnlyBetweenWholeSteps) {
  layout.params.semitonesOn = true;
  layout.resetFreePlay(majorScale(), 4, 12, 0);
  std::vector<int> marked;
  for (int k = 1; k <= 12; ++k)
    if (layout.semitoneMark[k] == 1) marked.push_back(k);
  // Marks sit where the next key is a whole step up; keys 3, 7 and 10 lead from E to F or from B
  // to C.
  EXPECT_EQ(marked, (std::vector<int>{1, 2, 4, 5, 6, 8, 9, 11, 12}));

  layout.computeGeometry(1000, 800);
  const Point s = layout.keyPoint(-2);
  const HitResult h = layout.hitTest(s.x, s.y);
  EXPECT_EQ(h.region, Region::Semitone);
  EXPECT_EQ(h.key, 2);
  const Point unmarked = layout.keyPoint(-3);
  EXPECT_NE(layout.hitTest(unmarked.x, unmarked.y).region, Region::Semitone);

  layout.params.semitonesOn = false;
  // With semitones off, every mark is cleared.
  layout.updateSemitoneMarks(true);
  for (unsigned m : layout.semitoneMark) EXPECT_EQ(m, 0u);
  layout.params.semitonesOn = true;
  layout.updateSemitoneMarks(false);
  // updateSemitoneMarks(false) switches the semitone setting off.
  EXPECT_FALSE(layout.params.semitonesOn);
}

TEST_F(NoteLayoutTest, ChordSetGivesOneKeyPerChord) {
  layout.params.semitonesOn = true;
  std::vector<LayoutChord> set(5);
  for (int i = 0; i < 5; ++i) set[i] = LayoutChord{"c" + std::to_string(i), {48 + i, 52 + i, 55 + i}};
  // Applying a chord set gives one key per chord and also turns semitones off.
  layout.applyChordSet(set);
  EXPECT_EQ(layout.keyCount(), 5);
  EXPECT_FALSE(layout.params.semitonesOn);
  // A chord key's note is its first tone: chord 2 starts at 49.
  EXPECT_EQ(layout.keyNote(2), 49);
  EXPECT_TRUE(layout.keyHasNote(5));
  EXPECT_FALSE(layout.keyHasNote(6));
}

TEST_F(NoteLayoutTest, ExerciseChordsAndKeysWithoutOffsets) {
  layout.freePlay = false;
  layout.layouts = {KeyLayout{"", 60, {-1, 4, 7}, 0, false}};
  layout.exerciseChords = {ChordDef{"C", {48, 52, 55}, 48}};
  // Key 1's offset of -1 takes the exercise chord's note 48 instead of the base; the other offsets
  // add to the base 60, so key 2 is 64.
  layout.setKeyCount(5);
  EXPECT_EQ(layout.keyNote(1), 48);
  EXPECT_EQ(layout.keyNote(2), 64);
  EXPECT_TRUE(layout.keyHasNote(3));
  EXPECT_FALSE(layout.keyHasNote(4));  // more keys than offsets
  EXPECT_FALSE(layout.keyHasNote(5));
}

TEST_F(NoteLayoutTest, KeySpanForTheGuideInstrument) {
  int low = 0, high = 0;
  // The span of the first eight keys runs from C4 to C5.
  ASSERT_TRUE(layout.keySpan(8, &low, &high));
  EXPECT_EQ(low, 60);
  EXPECT_EQ(high, 72);
  layout.layouts = {KeyLayout{"", 40, {0, 4, 7}, 0, false}};
  ASSERT_TRUE(layout.keySpan(12, &low, &high));  // more keys than offsets
  // With three offsets and twelve keys, the span stops at the last offset, 40 + 7.
  EXPECT_EQ(high, 47);
  layout.layouts = {KeyLayout{}};
  EXPECT_FALSE(layout.keySpan(12, &low, &high));
}

TEST_F(NoteLayoutTest, FittingIntoTheInstrumentMovesByOctaves) {
  std::string log;
  auto sink = [&log](const std::string& s) { log += s; };
  layout.layouts = {KeyLayout{"", 40, {0, 4, 7, 12}, 0, true}};
  layout.params.transpose = 0;
  // The layout spans 40 to 52; one octave up gives 52 to 64, which fits inside 48 to 72, and the
  // sink receives one line.
  layout.fitToRange(48, 72, sink);
  EXPECT_EQ(layout.params.transpose, 12);
  EXPECT_EQ(log, "octave++\n");

  log.clear();
  layout.layouts = {KeyLayout{"", 80, {0, 12}, 0, true}};
  layout.params.transpose = 0;
  // The range 80 to 92 runs past 84; one octave down gives 68 to 80.
  layout.fitToRange(21, 84, sink);
  EXPECT_EQ(layout.params.transpose, -12);
  EXPECT_EQ(log, "octave--\n");
}

}  // namespace
}  // namespace sorvane
