#include "gaze/gaze_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gaze/gaze_fakes.h"

namespace sorvane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::FakeEyeXRuntime;
using testing::FakeHost;
using testing::FakeIntelliGazeRuntime;
using testing::RecordingGraphics;

// The runtimes of this platform: no tracker exists.
TEST(GazeInputOnThisPlatform, MouseStaysTheSource) {
  ManualClock clock;
  FakeHost host;
  auto eyeX = makePlatformEyeXRuntime();
  auto intelliGaze = makePlatformIntelliGazeRuntime();
  std::string printed;
  GazeInput gaze(clock, host, *eyeX, *intelliGaze, [&](const std::string& m) { printed += m; });
  gaze.resetSources();
  gaze.connectTracker();
  EXPECT_EQ(printed, "\nIntelligaze: Intelligaze server not running\nTobii Initialization failed.\n");
  EXPECT_EQ(gaze.calibrationLabel(), "Calibrate");
  EXPECT_FALSE(gaze.calibrate());

  gaze.pollGaze();
  EXPECT_EQ(gaze.gazeFrameRate(), 29);  // no tracker: the measured frame rate
  gaze.mouseMoved(300, 200);
  EXPECT_TRUE(gaze.mouseIsGazeSource());
  EXPECT_EQ(gaze.gazePoint(), (GazePoint{300, 200, 0}));
  EXPECT_EQ(host.selections, 1);

  printed.clear();
  gaze.shutdownTracker();
  EXPECT_EQ(printed,
            "EyeX could not be shut down cleanly. Did you remember to release all handles???\n");
}

class GazeInputTest : public ::testing::Test {
 protected:
  GazeInputTest() {
    gaze.resetSources();
    // The intake is tested sample by sample on the classic filter, whose
    // fixations are known to the sample.
    gaze.filter().setClassic(true);
    gaze.filter().setFixationSamples(2);
  }

  // Connects to an IntelliGaze server and feeds it samples 10 ms apart.
  void connectIntelliGaze() {
    gaze.connectTracker();
    gaze.pollGaze();  // learns the initial stamp
  }
  void intelliGazeSample(double x, double y) {
    clock.advanceMillis(10);
    intelliGaze.deliver(++stamp, x, y);
    gaze.pollGaze();
  }

  ManualClock clock{1'000'000};
  FakeHost host;
  FakeEyeXRuntime eyeX;
  FakeIntelliGazeRuntime intelliGaze;
  std::string printed;
  GazeInput gaze{clock, host, eyeX, intelliGaze, [this](const std::string& m) { printed += m; }};
  int stamp = 0;
};

TEST_F(GazeInputTest, IntelliGazePresentSkipsEyeX) {
  gaze.connectTracker();
  EXPECT_EQ(gaze.calibrationLabel(), "Calibrate;Intelligaze");
  EXPECT_THAT(eyeX.log.calls(), IsEmpty());
  EXPECT_FALSE(gaze.eyeX().initialised());
}

TEST_F(GazeInputTest, RefusingIntelliGazeFallsBackToEyeX) {
  intelliGaze.refusedOpens = 1000;
  gaze.connectTracker();
  EXPECT_EQ(gaze.calibrationLabel(), "Calibrate");
  EXPECT_TRUE(gaze.eyeX().ok());
}

TEST_F(GazeInputTest, FirstTrackerSampleTakesOverFromTheMouse) {
  connectIntelliGaze();
  EXPECT_TRUE(gaze.mouseIsGazeSource());
  EXPECT_EQ(host.selections, 0);

  intelliGaze.deliver(++stamp, 600, 450);  // first sample: no interval yet, no fixation
  gaze.pollGaze();
  EXPECT_FALSE(gaze.mouseIsGazeSource());
  EXPECT_EQ(host.targetFrameRate, 30);
  EXPECT_EQ(host.selections, 1);
  EXPECT_EQ(gaze.rawGaze(), (GazePoint{600, 450, 0}));

  intelliGaze.deliver(stamp, 700, 450);  // same stamp: not taken again
  gaze.pollGaze();
  EXPECT_EQ(host.selections, 1);

  intelliGazeSample(600, 450);  // a fixation: the filtered point jumps there
  // Screen pixels minus our window's position (100, 50).
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{500, 400, 0}));
  EXPECT_EQ(gaze.gazePoint(), gaze.trackerGazePoint());
  EXPECT_EQ(host.selections, 2);
}

TEST_F(GazeInputTest, ForcedMouseStaysTheSource) {
  connectIntelliGaze();
  gaze.toggleForceMouse();  // while the mouse is the source: no change of rate
  EXPECT_EQ(host.targetFrameRate, 30);
  intelliGazeSample(600, 450);
  intelliGazeSample(600, 450);
  EXPECT_TRUE(gaze.mouseIsGazeSource());
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{500, 400, 0}));  // still filtered
  gaze.mouseMoved(10, 20);
  EXPECT_EQ(gaze.gazePoint(), (GazePoint{10, 20, 0}));

  gaze.toggleForceMouse();  // released: the next sample hands over
  intelliGazeSample(600, 450);
  EXPECT_FALSE(gaze.mouseIsGazeSource());

  gaze.toggleForceMouse();  // forced over a tracker: the mouse at 1000 fps
  EXPECT_TRUE(gaze.forceMouse());
  EXPECT_TRUE(gaze.mouseIsGazeSource());
  EXPECT_EQ(host.targetFrameRate, 1000);
  EXPECT_EQ(gaze.gazePoint(), (GazePoint{10, 20, 0}));
}

TEST_F(GazeInputTest, EyeXSampleWithUnchangedTimestampIsTakenOnce) {
  intelliGaze.probe = IntelliGazeRuntime::MutexProbe::Created;
  gaze.connectTracker();
  gaze.pollGaze();  // learns timestamp 0
  eyeX.deliverGaze(TxGazePointDataEventParams{1, 500.0, 700.0, 300.0});
  gaze.pollGaze();
  gaze.pollGaze();
  EXPECT_EQ(host.selections, 1);
  EXPECT_FALSE(gaze.mouseIsGazeSource());
  EXPECT_EQ(gaze.rawGaze(), (GazePoint{700, 300, 0}));
  eyeX.deliverGaze(TxGazePointDataEventParams{1, 500.9, 710.0, 300.0});  // same whole ms
  gaze.pollGaze();
  EXPECT_EQ(host.selections, 1);
}

TEST_F(GazeInputTest, IntakeGates) {
  connectIntelliGaze();
  intelliGazeSample(600, 450);
  intelliGazeSample(600, 450);
  const int selections = host.selections;

  host.suspended = true;
  intelliGazeSample(800, 450);
  EXPECT_EQ(host.selections, selections);
  host.suspended = false;

  host.selectionEnabled = false;  // filtered, but no note selection
  intelliGazeSample(610, 450);
  EXPECT_EQ(host.selections, selections);
  EXPECT_EQ(gaze.rawGaze(), (GazePoint{610, 450, 0}));

  host.active = false;
  gaze.pollGaze();
  EXPECT_EQ(gaze.trackerGazePoint(), kNoGaze);
}

TEST_F(GazeInputTest, GazeFrameRateFollowsTheSampleInterval) {
  connectIntelliGaze();
  for (int i = 0; i < 60; ++i) intelliGazeSample(600, 450);
  EXPECT_NEAR(gaze.gazeFrameRate(), 100, 5);  // smoothed toward 1000 / 10 ms
  EXPECT_EQ(gaze.lastGazeSampleTime(), static_cast<uint64_t>(clock.millis()));
}

TEST_F(GazeInputTest, MouseMovedGates) {
  gaze.mouseMoved(300, 200);
  EXPECT_EQ(gaze.mouseGazePoint(), (GazePoint{300, 200, 0}));

  host.started = false;  // before start-up completes: ignored
  gaze.mouseMoved(310, 200);
  host.started = true;
  host.suspended = true;
  gaze.mouseMoved(320, 200);
  host.suspended = false;
  EXPECT_EQ(gaze.mouseGazePoint(), (GazePoint{300, 200, 0}));
  EXPECT_EQ(host.selections, 1);

  host.selectionEnabled = false;
  gaze.mouseMoved(330, 200);
  EXPECT_EQ(gaze.mouseGazePoint(), (GazePoint{330, 200, 0}));
  EXPECT_EQ(host.selections, 1);

  host.active = false;
  gaze.mouseMoved(340, 200);
  EXPECT_EQ(gaze.mouseGazePoint(), kNoGaze);
}

TEST_F(GazeInputTest, SlowDispersionDropsFastMouseMoves) {
  GazeSettings settings;
  settings.dispersionFactor = 1.0f;  // window 800 px high at 29.7 fps: about 27 px per event
  gaze.applySettings(settings);
  gaze.mouseMoved(20, 0);
  EXPECT_EQ(gaze.mouseGazePoint(), (GazePoint{20, 0, 0}));
  gaze.mouseMoved(100, 0);
  EXPECT_EQ(gaze.mouseGazePoint(), (GazePoint{20, 0, 0}));
}

TEST_F(GazeInputTest, LostEyesReleaseTheTrackerPointThenWarn) {
  connectIntelliGaze();
  intelliGazeSample(600, 450);
  intelliGazeSample(600, 450);
  RecordingGraphics g;
  gaze.checkGazePresence(g);  // eyes seen: status window shown
  EXPECT_TRUE(gaze.intelliGaze().statusWindowShown());

  intelliGaze.deliver(++stamp, 0, 450);  // eyes lost
  clock.advanceMillis(400);
  gaze.checkGazePresence(g);
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{500, 400, 0}));
  clock.advanceMillis(100);
  gaze.checkGazePresence(g);
  EXPECT_EQ(gaze.trackerGazePoint(), kNoGaze);
  EXPECT_THAT(g.ops, IsEmpty());

  clock.advanceMillis(4600);
  gaze.checkGazePresence(g);
  EXPECT_FALSE(gaze.intelliGaze().statusWindowShown());
  // Window 1000 x 500, small font 10 px per character and 20 px per line.
  // Centre: 0.98 x 0.99 x 1000 - 300 = 670.2; widest line 300 px.
  EXPECT_THAT(g.ops, ElementsAre("fill", "color 0 0 0 127", "rect 515.2 406.0 310.0 90.0",
                                 "color 255 255 255 255", "text No gaze data received. 520.2 425.0",
                                 "text If you have trouble setting up 520.2 445.0",
                                 "text your eye-tracker contact us at 520.2 465.0",
                                 "text the Help section of the README 520.2 485.0"));

  GazeSettings quiet;
  quiet.gazeWarning = false;
  gaze.applySettings(quiet);
  g.ops.clear();
  gaze.checkGazePresence(g);
  EXPECT_THAT(g.ops, IsEmpty());
}

TEST_F(GazeInputTest, WarningNamesTheConfiguredContact) {
  GazeSettings settings;
  settings.supportContact = "help@example.org";
  gaze.applySettings(settings);
  RecordingGraphics g;
  gaze.checkGazePresence(g);  // first frame starts the count
  clock.advanceMillis(5001);
  gaze.checkGazePresence(g);
  EXPECT_THAT(g.ops, Contains(::testing::StartsWith("text help@example.org ")));
}

TEST_F(GazeInputTest, EyeXEyesAreDrawnMirroredInTheEyeBox) {
  intelliGaze.probe = IntelliGazeRuntime::MutexProbe::Created;
  gaze.connectTracker();
  TxEyePositionDataEventParams eyes;
  eyes.hasLeftEyePosition = true;
  eyes.leftEyeXNormalized = 0.25;
  eyes.leftEyeYNormalized = 0.5;
  eyes.leftEyeZNormalized = 0.5;
  eyeX.deliverEyes(eyes);
  RecordingGraphics g;
  clock.advanceMillis(6000);
  gaze.checkGazePresence(g);
  // Box at (860, 425) of 120 x 60; the eye at (1000 x (0.98 - 0.03), 500 x (0.85 + 0.06)),
  // radius 0.6 x 0.12 x 500 x 0.15.
  EXPECT_THAT(g.ops, ElementsAre("color 255 255 255 255", "nofill", "rect 860.0 425.0 120.0 60.0",
                                 "fill", "circle 950.0 455.0 5.4"));
}

TEST_F(GazeInputTest, PagesHideTheStatusWindow) {
  connectIntelliGaze();
  intelliGazeSample(600, 450);
  RecordingGraphics g;
  gaze.checkGazePresence(g);
  intelliGaze.log.clear();
  gaze.hideStatusWindowForPage();
  gaze.hideStatusWindowForPage();  // already hidden
  gaze.checkGazePresence(g);       // page closed: shown again
  host.rect.x = 300;               // our window moved
  gaze.checkGazePresence(g);
  EXPECT_THAT(intelliGaze.log.calls(),
              ElementsAre("hideStatusWindow", "showStatusWindow(980,730,144,50)",
                          "showStatusWindow(1180,730,144,50)"));
}

TEST_F(GazeInputTest, ShortcutStepsStayInRange) {
  gaze.filter().setFixationSamples(2);
  gaze.stepFixationSamples(-1);
  gaze.stepFixationSamples(-1);  // not below 1
  EXPECT_EQ(gaze.filter().fixationSamples(), 1);
  gaze.filter().setFixationSamples(49);
  gaze.stepFixationSamples(+1);
  gaze.stepFixationSamples(+1);  // not above 50
  EXPECT_EQ(gaze.filter().fixationSamples(), 50);
  EXPECT_EQ(printed, "1\n1\n50\n50\n");

  GazeSettings settings;
  settings.dispersionFactor = 0.15f;
  gaze.applySettings(settings);
  gaze.stepDispersionFactor(+1);
  EXPECT_NEAR(gaze.dispersionFactor(), 0.25f, 1e-6);
  gaze.stepDispersionFactor(-1);
  gaze.stepDispersionFactor(-1);
  gaze.stepDispersionFactor(-1);
  EXPECT_EQ(gaze.dispersionFactor(), 0.0f);
}

TEST(PublishedGazeHost, FrameRateRequestsWaitForMain) {
  PublishedGazeHost host;
  EXPECT_EQ(host.takeFrameRateRequest(), 0);
  host.setFrameRate(30);
  host.setFrameRate(1000);  // the last request wins
  EXPECT_EQ(host.takeFrameRateRequest(), 1000);
  EXPECT_EQ(host.takeFrameRateRequest(), 0);
  EXPECT_FALSE(host.noteSelectionEnabled());  // no callback yet
  host.selectNotes();
}

TEST_F(GazeInputTest, ShutdownClosesTheTrackerInUse) {
  connectIntelliGaze();
  intelliGaze.log.clear();
  gaze.shutdownTracker();
  EXPECT_THAT(intelliGaze.log.calls(), Contains("close"));
  EXPECT_THAT(eyeX.log.calls(), Not(Contains("txUninitializeEyeX")));
}

}  // namespace
}  // namespace sorvane

namespace sorvane {
namespace {

// A tracker bridge (OSC) as the gaze source: neither vendor runtime answers.
class GazeFeedIntakeTest : public ::testing::Test {
 protected:
  GazeFeedIntakeTest() {
    gaze.resetSources();
    gaze.filter().setClassic(true);  // fixations known to the sample
    gaze.filter().setFixationSamples(2);
    gaze.connectTracker();
  }
  void sample(float x, float y, bool normalized = false) {
    clock.advanceMillis(16);
    gaze.gazeFeed().publish(x, y, normalized);
    gaze.pollGaze();
  }

  ManualClock clock{1'000'000};
  testing::FakeHost host;
  std::unique_ptr<EyeXRuntime> eyeX = makePlatformEyeXRuntime();
  std::unique_ptr<IntelliGazeRuntime> intelliGaze = makePlatformIntelliGazeRuntime();
  GazeInput gaze{clock, host, *eyeX, *intelliGaze, [](const std::string&) {}};
};

TEST_F(GazeFeedIntakeTest, SamplesAreFilteredAndMappedIntoTheWindow) {
  gaze.pollGaze();  // nothing sent yet: the mouse stays
  EXPECT_TRUE(gaze.mouseIsGazeSource());
  EXPECT_EQ(host.selections, 0);

  sample(600, 450);
  EXPECT_FALSE(gaze.mouseIsGazeSource());
  EXPECT_EQ(host.targetFrameRate, 30);
  sample(600, 450);  // a fixation: minus the window's position (100, 50)
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{500, 400, 0}));
  EXPECT_EQ(host.selections, 2);

  gaze.pollGaze();  // no new sample: nothing taken twice
  EXPECT_EQ(host.selections, 2);

  // 0..1 of the screen (1600 x 1000), then the window's position.
  sample(0.5f, 0.25f, true);
  sample(0.5f, 0.25f, true);
  EXPECT_EQ(gaze.rawGaze(), (GazePoint{800, 250, 0}));
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{700, 200, 0}));
}

// A late poll finds two samples: both count, each at its arrival time, so
// the fixation completes with the second as it would have on time.
TEST_F(GazeFeedIntakeTest, SamplesThatArriveBetweenTwoPollsAreAllTaken) {
  sample(200, 200);
  clock.advanceMillis(16);
  gaze.gazeFeed().publish(600, 450, false);
  clock.advanceMillis(16);
  gaze.gazeFeed().publish(600, 450, false);
  gaze.pollGaze();
  EXPECT_EQ(host.selections, 3);
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{500, 400, 0}));

  // A poll so late that the queue overflowed keeps the newest samples.
  for (int i = 0; i < 40; ++i) {
    clock.advanceMillis(16);
    gaze.gazeFeed().publish(i < 30 ? 200.0f : 900.0f, 450, false);
  }
  gaze.pollGaze();
  EXPECT_EQ(host.selections, 3 + static_cast<int>(GazeFeed::kQueue));
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{800, 400, 0}));
}

TEST_F(GazeFeedIntakeTest, FrameRateAndPresenceFollowTheSamples) {
  for (int i = 0; i < 60; ++i) sample(600, 450);
  EXPECT_NEAR(gaze.gazeFrameRate(), 60, 3);  // smoothed toward 1000 / 16 ms
  testing::RecordingGraphics g;
  gaze.checkGazePresence(g);
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{500, 400, 0}));

  clock.advanceMillis(GazeInput::kGazeLostMs - 16);  // a blink: no samples
  gaze.checkGazePresence(g);
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{500, 400, 0}));
  clock.advanceMillis(20);
  gaze.checkGazePresence(g);
  EXPECT_EQ(gaze.trackerGazePoint(), kNoGaze);

  sample(600, 450);  // the bridge is back
  sample(600, 450);
  gaze.checkGazePresence(g);
  EXPECT_EQ(gaze.trackerGazePoint(), (GazePoint{500, 400, 0}));
}

}  // namespace
}  // namespace sorvane
