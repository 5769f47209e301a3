/*
 * Checks InstrumentView's note names, key labels, key colours and drawing by reading back the
 * calls recorded by RecordingGraphics. The fixture lays out a major scale across 12 keys on a 1000
 * x 800 canvas, with the selector tied to a manual clock and a recording player. Each test changes
 * the view state or the layout, draws, then looks at the recorded calls by kind, colour, radius or
 * position. Layout changes are followed by computeGeometry before drawing.
 */
#include "instrument/instrument_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "support/fake_graphics.h"
#include "recording_player.h"
#include "settings/scales_file.h"

namespace sorvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<int> scale(const std::vector<int>& steps) { return expandOffsets(steps); }

class InstrumentViewTest : public ::testing::Test {
 protected:
  // The initializer list follows the declaration order below. The selector takes the clock, layout
  // and player, which are declared before it, and the view needs the selector.
  InstrumentViewTest() : selector(clock, layout, player), view(layout, selector), g(1000, 800) {
    // 12 keys on a 7-note scale run past the octave, so the labels go C to B and then C to G.
    layout.resetFreePlay(scale({0, 2, 4, 5, 7, 9, 11}), 4, 12, 0);
    layout.computeGeometry(1000, 800);
  }
  // (500, 400) is the middle of the 1000 x 800 canvas, where the ring is centred.
  float distanceFromCentre(Point p) const { return std::hypot(p.x - 500, p.y - 400); }
  std::vector<DrawCall> markCircles(const RecordingGraphics& rg) const {
    std::vector<DrawCall> out;
    // Key marks are picked out as filled circles with radius 0.004 of the outer diameter.
    const float r = 0.004f * layout.geometry().outerDiameter;
    for (const DrawCall& d : rg.of("circle"))
      if (d.fill && std::fabs(d.r - r) < 1e-3f) out.push_back(d);
    return out;
  }

  ManualClock clock;
  NoteLayout layout;
  RecordingPlayer player;
  NoteSelector selector;
  InstrumentView view;
  InstrumentViewState state;
  RecordingGraphics g;
};

TEST(NoteNames, NamesInBothNotations) {
  EXPECT_EQ(noteName(60, Notation::Abc), "C");
  EXPECT_EQ(noteName(61, Notation::Abc), "C#");
  EXPECT_EQ(noteName(67, Notation::DoReMi), "SOL");
  EXPECT_EQ(noteName(70, Notation::Off), ".");
  EXPECT_EQ(noteName(-1, Notation::Abc), " ");
  // -12 is named like 60 (both C), but -1 gives a blank instead of B, so -1 is treated as "no
  // note".
  EXPECT_EQ(noteName(-12, Notation::Abc), "C");
}

TEST_F(InstrumentViewTest, LabelsOfAMajorScaleInBothNotations) {
  auto texts = [&] {
    std::vector<std::string> out;
    for (const KeyLabel& l : view.keyLabels(state)) out.push_back(l.text);
    return out;
  };
  EXPECT_THAT(texts(), ElementsAre("C", "D", "E", "F", "G", "A", "B", "C", "D", "E", "F", "G"));
  state.notation = Notation::DoReMi;
  EXPECT_THAT(texts(), ElementsAre("DO", "RE", "MI", "FA", "SOL", "LA", "SI", "DO", "RE", "MI", "FA", "SOL"));
}

TEST_F(InstrumentViewTest, ChromaticLabelsAreSpelledWithFlats) {
  layout.resetFreePlay(scale({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 4, 12, 0);
  auto texts = [&] {
    std::vector<std::string> out;
    for (const KeyLabel& l : view.keyLabels(state)) out.push_back(l.text);
    return out;
  };
  EXPECT_THAT(texts(), ElementsAre("C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"));
  state.notation = Notation::DoReMi;
  // One key signature flag swaps the flat spelling for a sharp: REb becomes DO#.
  EXPECT_EQ(texts()[1], "REb");
  state.keySignatureSharps = true;
  EXPECT_EQ(texts()[1], "DO#");
  // A lone sharp after another letter stays sharp (G major's F#).
  state.keySignatureSharps = false;
  state.notation = Notation::Abc;
  // In G major the F# has no flat neighbour on its letter, so its fourth label stays F#.
  layout.resetFreePlay(scale({0, 2, 4, 6, 7, 9, 11}), 4, 7, 0);
  EXPECT_EQ(texts()[3], "F#");
}

TEST_F(InstrumentViewTest, ActiveKeyIsDrawnInset) {
  const Point p = layout.keyPoint(3);
  // Keys are numbered from 1, so key 3 is polys[2]. In C major that key is E, which is why its
  // colour is colours.of(64).
  selector.selectNotes(p.x, p.y);
  view.drawKeyRing(g, state);
  const std::vector<DrawCall> polys = g.of("polygon");
  ASSERT_EQ(polys.size(), 13u);  // 12 keys and the start mark
  const LayoutGeometry& geo = layout.geometry();
  // A normal key reaches the full outer radius. The inset key runs from 0.98 of it down to the
  // inner radius plus 0.02 of the outer radius.
  EXPECT_NEAR(distanceFromCentre(polys[0].points.front()), geo.outerRadius, 0.01f);
  EXPECT_NEAR(distanceFromCentre(polys[2].points.front()), 0.98f * geo.outerRadius, 0.01f);
  EXPECT_NEAR(distanceFromCentre(polys[2].points.back()), geo.innerRadius + 0.02f * geo.outerRadius, 0.01f);
  // The inset key starts 6 % of a key later than its neighbour ends.
  const Point start = polys[2].points.front();
  const float angle = std::atan2(start.y - 400, 500 - start.x);
  // The third key would begin at 2.0 key angles. The inset moves its start 0.06 further, to 2.06.
  EXPECT_NEAR(angle, 2.06f * geo.keyAngle, 1e-3f);
  // About 100 vertices per key: every 0.02 of a key along each edge.
  EXPECT_GE(polys[0].points.size(), 102u);
  // A step of 0.02 gives 51 points along each arc, 102 in all, with room for up to two extra
  // corners.
  EXPECT_LE(polys[0].points.size(), 104u);
  EXPECT_EQ(polys[2].color, state.colours.of(64));
  EXPECT_EQ(polys[12].color, Color(0, 0, 0));
}

// With few, wide keys the start mark's straight outer edge must still cover
// the keys' outer arc, or slivers of key colour show inside the black mark.
TEST_F(InstrumentViewTest, StartMarkCoversTheOuterArcOfWideKeys) {
  for (int keys : {12, 5, 3}) {
    layout.setKeyCount(keys);
    layout.computeGeometry(1000, 800);
    RecordingGraphics rg(1000, 800);
    view.drawKeyRing(rg, state);
    const DrawCall mark = rg.of("polygon").back();
    ASSERT_EQ(mark.color, Color(0, 0, 0));
    ASSERT_EQ(mark.points.size(), 4u);
    // The first two points form the mark's outer edge. The midpoint of a straight chord lies
    // inside the arc, so it must still reach the outer radius. The fewer keys there are, the
    // longer this chord gets.
    const Point mid{(mark.points[0].x + mark.points[1].x) / 2, (mark.points[0].y + mark.points[1].y) / 2};
    EXPECT_GE(distanceFromCentre(mid), layout.geometry().outerRadius - 0.01f) << keys << " keys";
  }
}

TEST_F(InstrumentViewTest, KeyColours) {
  // With key 2 marked unused, its colour changes with the state: dark grey normally, orange while
  // unscored, black when unused notes are hidden.
  layout.keyUsed[2] = false;
  EXPECT_EQ(view.keyColour(1, state), Color(255, 0, 0));
  EXPECT_EQ(view.keyColour(2, state), Color(29, 29, 29));
  state.unscoredNow = true;
  EXPECT_EQ(view.keyColour(2, state), Color(255, 134, 0));
  state.unscoredNow = false;
  state.hideNotUsedNotes = true;
  EXPECT_EQ(view.keyColour(2, state), Color(0, 0, 0));
  state.oldColor = true;
  // Each channel is truncated: 6 x 0.7 x 255 / 12 = 89.25 becomes 89, 38.25 becomes 38, and 12.75
  // becomes 12.
  EXPECT_EQ(view.keyColour(6, state), Color(89, 38, 12));  // 6 x (0.7, 0.3, 0.1) x 255 / 12
}

TEST_F(InstrumentViewTest, HiddenUnusedKeysHaveNoLabelsOrMarks) {
  state.hideNotUsedNotes = true;
  // The list has 13 entries because keys run from 1 to 12. Only keys 1, 3 and 5 (C, E and G) keep
  // a label and a mark, and the button callback runs once.
  layout.keyUsed.assign(13, false);
  layout.keyUsed[1] = layout.keyUsed[3] = layout.keyUsed[5] = true;
  int buttonsDrawn = 0;
  view.drawKeyLabelsAndMarks(g, state, [&] { ++buttonsDrawn; });
  EXPECT_THAT(g.texts(), ElementsAre("C", "E", "G"));
  EXPECT_EQ(markCircles(g).size(), 3u);
  EXPECT_EQ(buttonsDrawn, 1);
}

TEST_F(InstrumentViewTest, DistanceToVolumeShowsFiveMarksPerKey) {
  view.drawKeyLabelsAndMarks(g, state, nullptr);
  EXPECT_EQ(markCircles(g).size(), 12u);
  RecordingGraphics g5(1000, 800);
  state.distanceToVolume = true;
  view.drawKeyLabelsAndMarks(g5, state, nullptr);
  const std::vector<DrawCall> marks = markCircles(g5);
  // With distanceToVolume on, each of the 12 keys gets 5 marks, spaced in sixths of the band from
  // the inner radius outwards.
  ASSERT_EQ(marks.size(), 60u);
  const LayoutGeometry& geo = layout.geometry();
  const float step = (geo.outerRadius - geo.innerRadius) / 6;
  for (int l = 0; l < 5; ++l) {
    EXPECT_NEAR(distanceFromCentre({marks[l].x, marks[l].y}), geo.innerRadius + (l + 1) * step, 0.01f);
  }
}

TEST_F(InstrumentViewTest, SemitoneKeysAndMarks) {
  layout.params.semitonesOn = true;
  layout.resetFreePlay(scale({0, 2, 4, 5, 7, 9, 11}), 4, 12, 0);
  layout.computeGeometry(1000, 800);
  view.drawSemitoneKeys(g, state, nullptr);
  // Two discs per marked key: white, then the semitone's colour.
  const std::vector<DrawCall> discs = g.of("circle");
  // 18 circles means 9 semitone keys, each drawn as a white disc with the semitone's colour on
  // top.
  ASSERT_EQ(discs.size(), 18u);
  EXPECT_EQ(discs[0].color, Color(255, 255, 255));
  EXPECT_EQ(discs[1].color, state.colours.of(61));
  EXPECT_NEAR(discs[1].r, 0.9f * layout.geometry().semitoneRadius, 1e-3f);
  RecordingGraphics marks(1000, 800);
  view.drawSemitoneMarks(marks);
  EXPECT_EQ(marks.of("circle").size(), 18u);  // filled and outline
}

TEST_F(InstrumentViewTest, BackgroundTurnsRedWhileUnscored) {
  state.colours.background = Color(10, 20, 30);
  state.unscoredNow = true;
  view.drawBackground(g, state);
  state.colours.background = Color(220, 0, 0);
  view.drawBackground(g, state);
  // Unscored time adds 60 to red: 10 becomes 70. 220 + 60 is capped at 255.
  EXPECT_EQ(g.calls[0].color, Color(70, 20, 30));
  EXPECT_EQ(g.calls[1].color, Color(255, 0, 0));
}

TEST_F(InstrumentViewTest, ModeIndicatorsStackUpwards) {
  state.modes.forceMouse = true;
  state.modes.permanentAlt = true;
  view.drawModeIndicators(g, state);
  const std::vector<DrawCall> t = g.of("text");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "Force Mouse (alt + m)");
  // The first indicator sits at 0.98 of the height, and each next one 0.02 higher. All start at x
  // = 0.7 of the width.
  EXPECT_FLOAT_EQ(t[0].y, 0.98f * 800);
  EXPECT_EQ(t[1].text, "Permanent Alt ('a' for 5 seconds)");
  EXPECT_FLOAT_EQ(t[1].y, 0.96f * 800);
  EXPECT_FLOAT_EQ(t[0].x, 700);
}

TEST_F(InstrumentViewTest, DiagnosticTextLines) {
  state.diagnostics.guideLead = 0.25;
  state.diagnostics.songPosition = 3.25;
  state.diagnostics.bufferSize = 256;
  state.diagnostics.sampleRate = 48000;
  state.diagnostics.dispersionFactor = 0.5f;
  EXPECT_EQ(view.diagnosticText(state),
            "Aftertouch: 70\nvibrato: 0\nColoredCrono: OFF\nPathLength: 0\nLoop FR: 0\nGaze FR: 0\n"
            "MinVol(3,4): 30\nMaxVol(5,6): 110\nFixation Samples: 0\nDispersionFactor: 50\n"
            "offSetInQuarters: 1/4.000000\nlimiter: 0\nMaster Volume: 0\nexerciseQuartersTime: 3.2\n"
            "Little help circle time: 0\nAudio buffersize/sampleRate: 256/48000\nmp3 drift: 0 ms");
  state.diagnostics.guideLead = 0;
  // The lead is printed as its reciprocal, so 0.25 gives 1/4.000000 and 0 gives 1/inf. The
  // dispersion factor 0.5 is printed as 50.
  EXPECT_NE(view.diagnosticText(state).find("offSetInQuarters: 1/inf\n"), std::string::npos);
}

TEST_F(InstrumentViewTest, CentreDiscOnlyWhileReplayIsArmed) {
  // Nothing is drawn until replay is on and a key has been selected. After that, one disc of 0.11
  // x 1.1 of the ring height appears.
  view.drawCentreDisc(g, state);
  EXPECT_TRUE(g.calls.empty());
  selector.options.replay = true;
  const Point p = layout.keyPoint(1);
  selector.selectNotes(p.x, p.y);
  view.drawCentreDisc(g, state);
  ASSERT_EQ(g.of("circle").size(), 1u);
  EXPECT_NEAR(g.of("circle")[0].r, 0.11f * 1.1f * layout.geometry().ringHeight, 1e-3f);
}

}  // namespace
}  // namespace sorvane
