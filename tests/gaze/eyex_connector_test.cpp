/*
 * Tests EyeXConnector against FakeEyeXRuntime, which logs each runtime call with its arguments and
 * fails any call whose name is in its failing set. Each test runs init first, then drives the
 * connector through the handlers the fake captured at registration (connection states and data
 * events), and checks the call log together with the messages the connector hands to its print
 * callback. The handle numbers in the expected logs are the fake's fixed values: 11 context, 12
 * snapshot, 13 interactor, 14 behaviour.
 */
#include "gaze/eyex_connector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "gaze/gaze_fakes.h"

namespace sorvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakeEyeXRuntime;

class EyeXConnectorTest : public ::testing::Test {
 protected:
  // Declared before the connector, because members are built in declaration order and the
  // connector is given this runtime when it is built.
  FakeEyeXRuntime runtime;
  std::string printed;
  // The print callback appends, so a test clears printed to look only at what one step prints.
  EyeXConnector connector{runtime, [this](const std::string& m) { printed += m; }};
};

TEST_F(EyeXConnectorTest, InitMakesEveryCallWithItsValues) {
  EXPECT_TRUE(connector.init());
  EXPECT_TRUE(connector.ok());
  EXPECT_EQ(printed, "Tobii Initialization was successful.\n");
  // The behaviour handle 14 is released before the interactor 13, and both go before the handlers
  // are registered and the connection is enabled.
  EXPECT_THAT(runtime.log.calls(),
              ElementsAre("txInitializeEyeX", "txCreateContext(0)",
                          "txCreateGlobalInteractorSnapshot(11,Zrqaajtw Alczixg)",
                          "txCreateGazePointDataBehavior(13,1)",
                          "txCreateFixationDataBehavior(13,1)",
                          "txCreateInteractorBehavior(13,2)", "txReleaseObject(14)",
                          "txReleaseObject(13)", "txRegisterConnectionStateChangedHandler(11)",
                          "txRegisterEventHandler(11)", "txEnableConnection(11)"));
}

TEST_F(EyeXConnectorTest, AnyFailedStepFailsInit) {
  // Every call init logs except the two releases; failing any one of them makes init fail, while
  // initialised() still reports that init was attempted.
  const char* steps[] = {"txInitializeEyeX",
                         "txCreateContext",
                         "txCreateGlobalInteractorSnapshot",
                         "txCreateGazePointDataBehavior",
                         "txCreateFixationDataBehavior",
                         "txCreateInteractorBehavior",
                         "txRegisterConnectionStateChangedHandler",
                         "txRegisterEventHandler",
                         "txEnableConnection"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    // A fresh fake for each step, so exactly one named call fails and the fixture's runtime is
    // untouched.
    FakeEyeXRuntime failing;
    failing.failing = {step};
    std::string out;
    EyeXConnector c(failing, [&out](const std::string& m) { out += m; });
    EXPECT_FALSE(c.init());
    EXPECT_FALSE(c.ok());
    EXPECT_TRUE(c.initialised());
    EXPECT_EQ(out, "Tobii Initialization failed.\n");
  }
}

TEST_F(EyeXConnectorTest, ConnectionStatesPrintTheirMessages) {
  connector.init();
  // State 1 is not here; its commit of the snapshot is checked in its own test. State 6 prints
  // nothing.
  struct {
    int state;
    const char* message;
  } cases[] = {
      {2, "The connection state is now DISCONNECTED (We are disconnected from the EyeX Engine)\n"},
      {3, "The connection state is now TRYINGTOCONNECT (We are trying to connect to the EyeX "
          "Engine)\n"},
      {4, "The connection state is now SERVER_VERSION_TOO_LOW: this application requires a more "
          "recent version of the EyeX Engine to run.\n"},
      {5, "The connection state is now SERVER_VERSION_TOO_HIGH: this application requires an "
          "older version of the EyeX Engine to run.\n"},
      {6, ""},
  };
  for (const auto& c : cases) {
    printed.clear();
    // The fake keeps the handler init registered, so calling it stands in for the runtime
    // reporting a state change.
    runtime.stateHandler(c.state);
    EXPECT_EQ(printed, c.message) << "state " << c.state;
  }
}

TEST_F(EyeXConnectorTest, ConnectedCommitsTheSnapshot) {
  connector.init();
  printed.clear();
  runtime.log.clear();
  runtime.stateHandler(1);
  EXPECT_EQ(printed,
            "The connection state is now CONNECTED (We are connected to the EyeX Engine)\n"
            "Waiting for gaze data to start streaming...\n");
  // The fake runs the commit's completion with data handle 99 before it logs the commit, which is
  // why the result-code read comes first.
  EXPECT_THAT(runtime.log.calls(),
              ElementsAre("txGetAsyncDataResultCode(99)", "txCommitSnapshotAsync(12)"));

  printed.clear();
  // The completion still runs when the commit fails; only the commit's return value changes what
  // is printed.
  runtime.failing = {"txCommitSnapshotAsync"};
  runtime.stateHandler(1);
  EXPECT_EQ(printed,
            "The connection state is now CONNECTED (We are connected to the EyeX Engine)\n"
            "Failed to initialize the data stream.\n");
}

TEST_F(EyeXConnectorTest, EventsOverwriteTheSamplesAndAreReleased) {
  connector.init();
  runtime.log.clear();
  // deliverGaze fires the captured event handler; the fake matches an event to a behaviour only
  // when the event handle equals the behaviour type.
  runtime.deliverGaze(TxGazePointDataEventParams{1, 1234.5, 640.25, 360.75});
  TxGazePointDataEventParams gaze = connector.gazeSample();
  EXPECT_EQ(gaze.timestamp, 1234.5);
  EXPECT_EQ(gaze.x, 640.25);
  EXPECT_EQ(gaze.y, 360.75);

  TxEyePositionDataEventParams eyes;
  eyes.hasRightEyePosition = true;
  eyes.rightEyeZNormalized = 0.5;
  runtime.deliverEyes(eyes);
  EXPECT_TRUE(connector.eyeSample().hasRightEyePosition);
  EXPECT_FALSE(connector.eyeSample().hasLeftEyePosition);
  EXPECT_EQ(connector.eyeSample().rightEyeZNormalized, 0.5);

  // Each delivery releases the behaviour handle and then the event handle; an event of type 7
  // matches neither behaviour, so only its own release is logged.
  runtime.eventHandler(7);  // neither behaviour: released unread
  EXPECT_THAT(runtime.log.calls(),
              ElementsAre("txReleaseObject(14)", "txReleaseObject(1)", "txReleaseObject(14)",
                          "txReleaseObject(2)", "txReleaseObject(7)"));
  EXPECT_EQ(printed, "Tobii Initialization was successful.\n");
}

TEST_F(EyeXConnectorTest, UnreadableEventsKeepTheLastSample) {
  connector.init();
  runtime.deliverGaze(TxGazePointDataEventParams{1, 10.0, 1.0, 2.0});
  // The fake still copies its next params when a read fails, so the old sample surviving shows the
  // connector drops a failed read.
  runtime.failing = {"txGetGazePointDataEventParams", "txGetEyePositionDataEventParams"};
  printed.clear();
  runtime.deliverGaze(TxGazePointDataEventParams{1, 20.0, 3.0, 4.0});
  runtime.deliverEyes(TxEyePositionDataEventParams{});
  EXPECT_EQ(connector.gazeSample().timestamp, 10.0);
  EXPECT_EQ(printed,
            "Failed to interpret gaze data event packet.\n"
            "Failed to interpret eye position data event packet.\n");
}

TEST_F(EyeXConnectorTest, ShutdownReleasesEverything) {
  // Shutdown before init must make no runtime calls at all.
  connector.shutdown();  // never initialised: no calls
  EXPECT_THAT(runtime.log.calls(), IsEmpty());

  connector.init();
  runtime.log.clear();
  printed.clear();
  connector.shutdown();
  // The context shuts down with a 500 ms timeout and no forcing, and is released only after that.
  EXPECT_THAT(runtime.log.calls(),
              ElementsAre("txDisableConnection(11)", "txReleaseObject(12)",
                          "txShutdownContext(11,500,0)", "txReleaseContext(11)",
                          "txUninitializeEyeX"));
  EXPECT_EQ(printed, "");
  EXPECT_FALSE(connector.ok());
}

TEST_F(EyeXConnectorTest, UncleanShutdownIsReported) {
  // A failure in any of these three late steps gives the same single message.
  for (const char* step : {"txShutdownContext", "txReleaseContext", "txUninitializeEyeX"}) {
    SCOPED_TRACE(step);
    FakeEyeXRuntime rt;
    std::string out;
    EyeXConnector c(rt, [&out](const std::string& m) { out += m; });
    c.init();
    rt.failing = {step};
    out.clear();
    c.shutdown();
    EXPECT_EQ(out,
              "EyeX could not be shut down cleanly. Did you remember to release all handles???\n");
  }
}

}  // namespace
}  // namespace sorvane
