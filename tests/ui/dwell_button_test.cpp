/*
 * Drives DwellButton frame by frame on a manual clock. Gaze visits build progress and fire after
 * the dwell time, with a grace period on leaving. Mouse clicks fire at once and block dwell for
 * five seconds, and alt-clicks lock through the persisted parameters. Stale tracker samples,
 * global modes and resets are checked, along with label line breaking and the drawn ring, progress
 * disc, icon and texts. look() and click() are the only inputs. Drawing goes to a
 * RecordingGraphics so positions and colours can be compared.
 */
#include "ui/dwell_button.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/fake_graphics.h"
#include "ui/label.h"
#include "ui_fixture.h"

namespace sorvane {
namespace {

constexpr Point kInside{800, 450};    // the centre of a button at (0.5, 0.5)
constexpr Point kOutside{100, 100};
// About 30 frames a second; look() rounds a duration up to whole frames.
constexpr int kFrameMs = 33;

class DwellButtonTest : public UiTest {
 protected:
  void SetUp() override { button.setup(setupFor("Play"), ctx); }

  // Runs frames of kFrameMs with the gaze at `p` for about `ms`; returns firings.
  int look(Point p, int ms) {
    int fired = 0;
    for (int t = 0; t < ms; t += kFrameMs) {
      clock.advanceMillis(kFrameMs);
      ctx.gazePoint = p;
      // Only with the tracker as gaze source: the last sample is stamped sampleAgeMs before now so
      // tests can feed stale samples.
      if (!ctx.mouseIsGazeSource) ctx.lastGazeSampleTime = clock.millis() - sampleAgeMs;
      button.update(ctx);
      // fired is true for the one update that fires, so summing counts firings.
      fired += button.fired;
    }
    return fired;
  }
  // The flags are cleared after the update so the next frame carries no click.
  void click(bool alt = false) {
    clock.advanceMillis(kFrameMs);
    ctx.mouse = kInside;
    ctx.mouseClicked = true;
    ctx.altHeld = alt;
    button.update(ctx);
    ctx.mouseClicked = false;
    ctx.altHeld = false;
  }

  DwellButton button;
  int sampleAgeMs = 0;
};

struct Visit {
  bool inside;
  int ms;
};
struct DwellCase {
  const char* name;
  std::vector<Visit> visits;
  int firings;
};

TEST_F(DwellButtonTest, DwellVisitsFireOncePerVisitWithGracePeriod) {
  // Dwell takes between 900 and 1100 ms. An excursion of 1000 ms keeps progress while 1700 ms
  // clears it. A fired visit must end before the button can fire again.
  const DwellCase cases[] = {
      {"short look", {{true, 900}}, 0},
      {"dwell time reached", {{true, 1100}}, 1},
      {"staying inside fires once", {{true, 5000}}, 1},
      {"short excursion keeps progress", {{true, 600}, {false, 1000}, {true, 500}}, 1},
      {"long excursion clears progress", {{true, 600}, {false, 1700}, {true, 500}}, 0},
      {"a second visit fires again", {{true, 1100}, {false, 300}, {true, 1100}}, 2},
  };
  for (const DwellCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up again for each case so no progress or state carries over.
    button.setup(setupFor("Play"), ctx);
    int fired = 0;
    for (const Visit& v : c.visits) fired += look(v.inside ? kInside : kOutside, v.ms);
    EXPECT_EQ(fired, c.firings);
  }
}

TEST_F(DwellButtonTest, DwellStatesFollowTheGaze) {
  look(kInside, 500);
  EXPECT_EQ(button.dwellState, DwellState::Dwelling);
  // Progress counts in thousandths of a millisecond, so 500 ms of gaze is about 500'000.
  EXPECT_GT(button.progress, 400'000u);
  look(kInside, 600);
  // Firing resets progress to 0 and stays in FiredInside while the gaze remains.
  EXPECT_EQ(button.dwellState, DwellState::FiredInside);
  EXPECT_EQ(button.progress, 0u);
  look(kOutside, 500);
  EXPECT_EQ(button.dwellState, DwellState::GraceRunning);
  look(kOutside, 1100);
  EXPECT_EQ(button.dwellState, DwellState::Idle);
}

TEST_F(DwellButtonTest, FiringTogglesOrClearsSelectionAndPlaysTheSound) {
  look(kInside, 1100);
  EXPECT_TRUE(button.selected);
  // A non-momentary button toggles selection on firing and plays sound 2.
  EXPECT_EQ(sound.played, std::vector<int>{2});
  look(kOutside, 2000);
  look(kInside, 1100);
  EXPECT_FALSE(button.selected);

  DwellButtonSetup s = setupFor("octave+");
  s.momentary = true;
  // A momentary button clears a preset selection when it fires.
  s.selected = true;
  button.setup(s, ctx);
  ctx.interfaceSoundOn = false;
  const size_t before = sound.played.size();
  EXPECT_EQ(look(kInside, 1100), 1);
  EXPECT_FALSE(button.selected);
  EXPECT_EQ(sound.played.size(), before) << "no sound while interface sounds are off";
}

TEST_F(DwellButtonTest, ClickFiresAtOnceAndBlocksDwellForFiveSeconds) {
  click();
  EXPECT_TRUE(button.fired);
  EXPECT_TRUE(button.selected);
  // 4900 ms after the click still builds no progress.
  EXPECT_EQ(look(kInside, 4900), 0);
  EXPECT_EQ(button.progress, 0u);
  // Dwell restarts at 5 s and needs about 1000 ms more, so it fires within the 1300 ms look.
  EXPECT_EQ(look(kInside, 1300), 1) << "dwell works again once 5 s have passed";
}

TEST_F(DwellButtonTest, ClickOutsideTheRadiusDoesNothing) {
  clock.advanceMillis(kFrameMs);
  // One pixel past the 90 px radius around (800, 450).
  ctx.mouse = Point{800 + 91, 450};  // radius is 90 px
  ctx.mouseClicked = true;
  button.update(ctx);
  EXPECT_FALSE(button.fired);
}

TEST_F(DwellButtonTest, StaleTrackerGazeBuildsNoProgressButClicksWork) {
  ctx.mouseIsGazeSource = false;
  // A sample age of 100 ms counts as stale and 60 ms as fresh. Clicks ignore sample age.
  sampleAgeMs = 100;
  EXPECT_EQ(look(kInside, 2000), 0);
  EXPECT_EQ(button.progress, 0u);
  sampleAgeMs = 60;
  EXPECT_EQ(look(kInside, 1100), 1) << "fresh tracker samples dwell normally";
  sampleAgeMs = 500;
  click();
  EXPECT_TRUE(button.fired);
}

// Each alt-click toggles the lock and adds or removes the button's name in the parameters. It
// never fires the button.
TEST_F(DwellButtonTest, AltClickLocksAndUnlocksThroughTheList) {
  click(/*alt=*/true);
  EXPECT_TRUE(button.locked);
  EXPECT_FALSE(button.fired);
  EXPECT_TRUE(params.containsName("Play"));
  EXPECT_EQ(look(kInside, 3000), 0);
  click();
  EXPECT_FALSE(button.fired) << "a locked button ignores plain clicks";
  click(/*alt=*/true);
  EXPECT_FALSE(button.locked);
  EXPECT_FALSE(params.containsName("Play"));
  click();
  EXPECT_TRUE(button.fired);
}

// The lock is kept by name: after a save and load, "Play" is locked again and "Stop" is not.
TEST_F(DwellButtonTest, LockSurvivesARestart) {
  click(/*alt=*/true);
  const std::string path = ::testing::TempDir() + "dwell_lock_restart.dat";
  std::ostringstream log;
  ASSERT_TRUE(saveParametersAtExit(params, path, log));

  PersistedParameters next;
  loadParametersAtStart(next, path, log);
  UiContext nextCtx = ctx;
  nextCtx.parameters = &next;
  DwellButton restarted;
  restarted.setup(setupFor("Play"), nextCtx);
  EXPECT_TRUE(restarted.locked);
  DwellButton other;
  other.setup(setupFor("Stop"), nextCtx);
  EXPECT_FALSE(other.locked);
  std::remove(path.c_str());
}

// clickWithMouse stops gaze dwell on ordinary buttons. alwaysLive buttons such as notes still
// dwell.
TEST_F(DwellButtonTest, ClickWithMouseModeStopsGazeExceptOnNoteButtons) {
  ctx.clickWithMouse = true;
  EXPECT_EQ(look(kInside, 2000), 0);
  click();
  EXPECT_TRUE(button.fired) << "clicks still work";

  button.setup(setupFor("C4"), ctx);
  button.alwaysLive = true;
  EXPECT_EQ(look(kInside, 1100), 1);
}

TEST_F(DwellButtonTest, ClickOnlyButtonIgnoresGaze) {
  button.setup(setupFor("Click;with Mouse"), ctx);
  button.clickOnly = true;
  EXPECT_EQ(look(kInside, 2000), 0);
  click();
  EXPECT_TRUE(button.fired);
}

TEST_F(DwellButtonTest, ButtonsLockedModeFreezesOrdinaryButtons) {
  ctx.buttonsLocked = true;
  button.selectAndFire(true);
  EXPECT_EQ(look(kInside, 2000), 0);
  // The queued firing is held, not dropped, while buttons are locked.
  EXPECT_TRUE(button.pendingFire) << "stays pending until the mode ends";

  DwellButton note;
  note.setup(setupFor("C4"), ctx);
  note.alwaysLive = true;
  int fired = 0;
  for (int t = 0; t < 1100; t += kFrameMs) {
    clock.advanceMillis(kFrameMs);
    ctx.gazePoint = kInside;
    note.update(ctx);
    fired += note.fired;
  }
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(note.radius, 90.0f);  // always-live buttons measure by the height
}

TEST_F(DwellButtonTest, SelectAndFireReportsOnTheNextUpdateWithoutSound) {
  button.selectAndFire(true);
  EXPECT_FALSE(button.fired);
  look(kOutside, 1);
  EXPECT_TRUE(button.fired);
  EXPECT_TRUE(button.selected);
  EXPECT_TRUE(sound.played.empty());
  look(kOutside, 1);
  EXPECT_FALSE(button.fired);
}

TEST_F(DwellButtonTest, ProgressIsClearedByGlobalResetAndByALongFrame) {
  look(kInside, 600);
  ctx.progressReset = true;
  look(kInside, kFrameMs);
  // The reset drops the 600 ms already built, leaving only this frame's 33 ms.
  EXPECT_EQ(button.progress, 33'000u) << "only this frame's time remains";
  ctx.progressReset = false;
  look(kInside, 600);
  // A single frame this long clears progress instead of adding to it.
  clock.advanceMillis(1600);  // one frame longer than the alive time
  button.update(ctx);
  EXPECT_EQ(button.progress, 0u);
  EXPECT_FALSE(button.fired);
}

TEST(LabelTest, PreparesLineBreaks) {
  const struct {
    const char* text;
    const char* label;
  } cases[] = {
      {"Play", "Play"},
      {"Practice|without rhythm", "Practice;without rhythm"},
      {"abcdefghijklmnopq", "abcdefghijklmnopq"},              // 17 characters stay
      {"Visual Guide Flashing", "Visual Guide;Flashing"},      // blank found
      {"Gaze Responsiveness low", "Gaze Responsiven;ess low"},  // none up to 66 %
      {"Dwell Time;Notes and more", "Dwell Time;Notes and more"},
      {"aαβγδεζηθικλμνξοπρ", "aαβγδεζηθικλ;μνξοπρ"},           // a character is never split
      {"ααααααααααααααααα", "ααααααααααααααααα"},              // 17 characters, 34 bytes
  };
  // '|' turns into the ';' line break and an existing ';' is kept as it is.
  for (const auto& c : cases) EXPECT_EQ(prepareLabel(c.text), c.label) << c.text;
  EXPECT_TRUE(labelLines("").empty());
  // Empty text gives no lines; ';' splits at each occurrence, keeping empty lines.
  EXPECT_EQ(labelLines("a;;b"), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(DwellButtonTest, SetupKeepsTheTextAsNameAndFullText) {
  button.setup(setupFor("Practice|without rhythm and more"), ctx);
  EXPECT_EQ(button.name, "Practice|without rhythm and more");
  EXPECT_EQ(button.fullText, "Practice|without rhythm and more");
  EXPECT_EQ(button.label, "Practice;without rhythm and more");
  ctx.windowWidth = 1000;  // reference length 562.5
  // Radius is size times the reference length: 0.2 * 562.5 = 112.5 px.
  button.setSize(0.2f, ctx);
  EXPECT_FLOAT_EQ(button.radius, 112.5f);
}

// Drawing ---------------------------------------------------------------

class DwellButtonDrawTest : public DwellButtonTest {
 protected:
  RecordingGraphics g{1600, 900};
};

TEST_F(DwellButtonDrawTest, RingTwoLineLabelAndHalfProgress) {
  button.setup(setupFor("Practice;without rhythm"), ctx);
  look(kInside, 500);
  // Set after look so the draw sees exactly half: the disc radius is 90 * 500'000 / 1'000'000 =
  // 45.
  button.progress = 500'000;
  button.draw(g, ctx);

  const DrawCall ring = g.of("circle").at(0);
  EXPECT_FALSE(ring.fill);
  EXPECT_EQ(ring.color, Color(36, 90, 90));
  EXPECT_FLOAT_EQ(ring.r, 90.0f);
  // The ring's line width is a tenth of the 90 px radius.
  EXPECT_FLOAT_EQ(ring.lineWidth, 9.0f);
  const auto texts = g.of("text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Practice");
  EXPECT_FLOAT_EQ(texts[0].x, 800 - 40);
  EXPECT_FLOAT_EQ(texts[0].y, 0.53f * 900);
  EXPECT_EQ(texts[1].text, "without rhythm");
  EXPECT_FLOAT_EQ(texts[1].y, 0.53f * 900 + 20);
  const DrawCall disc = g.of("circle").at(1);
  EXPECT_TRUE(disc.fill);
  EXPECT_FLOAT_EQ(disc.r, 45.0f);
  EXPECT_EQ(disc.color, Color(72, 177, 179, 150));
  const DrawCall dot = g.of("circle").at(2);
  EXPECT_EQ(dot.color, Color(36, 90, 90)) << "dwelling: dot in the normal colour";
  // The centre dot's radius is 5 % of the button radius.
  EXPECT_FLOAT_EQ(dot.r, 4.5f);
}

TEST_F(DwellButtonDrawTest, SelectedIconWithLabelBelowDoubleRingStarsAndLock) {
  DwellButtonSetup s = setupFor("Just New");
  s.iconSelected = ImageHandle{3, 64, 64};
  s.selected = true;
  s.starCount = 3;
  button.setup(s, ctx);
  button.labelBelowIcon = true;
  button.doubleRing = true;
  button.showStars = true;
  button.locked = true;
  button.draw(g, ctx);

  const auto circles = g.of("circle");
  ASSERT_GE(circles.size(), 3u);
  // The double ring adds circles at 0.95 and 0.92 of the radius.
  EXPECT_FLOAT_EQ(circles[1].r, 0.95f * 90);
  EXPECT_FLOAT_EQ(circles[2].r, 0.92f * 90);
  const DrawCall icon = g.of("image").at(0);
  EXPECT_EQ(icon.color, Color(91, 222, 224)) << "tinted with the ring colour";
  EXPECT_FLOAT_EQ(icon.x, 800 - 45);
  // The 90 px icon is centred, then raised 27 px (0.3 of the radius) to leave room for the label
  // below.
  EXPECT_FLOAT_EQ(icon.y, 450 - 45 - 27);
  EXPECT_FLOAT_EQ(icon.w, 90);
  EXPECT_EQ(g.texts(), (std::vector<std::string>{"Just New", "***", "locked"}));
  // The label goes 27 + 18 px below the centre, after the icon.
  EXPECT_FLOAT_EQ(g.of("text")[0].y, 450 + 27 + 18);
}

TEST_F(DwellButtonDrawTest, ButtonsLockedModeAndAlwaysLive) {
  ctx.buttonsLocked = true;
  button.draw(g, ctx);
  EXPECT_TRUE(g.calls.empty());

  button.alwaysLive = true;
  button.progress = 250'000;
  button.draw(g, ctx);
  const auto circles = g.of("circle");
  ASSERT_EQ(circles.size(), 3u) << "progress disc and centre dot only";
  // A quarter of the progress range gives a quarter of the 90 px radius.
  EXPECT_FLOAT_EQ(circles[0].r, 22.5f);
  EXPECT_TRUE(g.texts().empty());
}

}  // namespace
}  // namespace sorvane
