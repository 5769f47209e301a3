/*
 * Tests IntelliGazeConnector against FakeIntelliGazeRuntime, which logs every call by name and can
 * be set to fail named calls, refuse a number of opens or return a chosen mutex probe result.
 * connect() probes the server's mutex, initialises COM, creates and queries the API, opens it with
 * retries on the ManualClock, then sets up raw data, streaming and the status window. Each step
 * prints to the message callback, and the tests compare both the printed text and the logged call
 * order exactly. Raw points go in through onRawData and come out through sample(), and close()
 * undoes the setup in order.
 */
#include "gaze/intelligaze_connector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "gaze/gaze_fakes.h"

namespace sorvane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using testing::FakeIntelliGazeRuntime;
using Probe = IntelliGazeRuntime::MutexProbe;

// The connector is declared after the runtime, clock and buffer it takes, so members initialised
// in declaration order already exist when it is built.
class IntelliGazeConnectorTest : public ::testing::Test {
 protected:
  FakeIntelliGazeRuntime runtime;
  ManualClock clock;
  std::string printed;
  // Every message is appended to printed, so tests check the whole output as one string, newlines
  // included.
  IntelliGazeConnector connector{runtime, clock, [this](const std::string& m) { printed += m; },
                                 "ABCDEFGHIJKLMNO"};
};

TEST_F(IntelliGazeConnectorTest, RunningServerIsOpenedAndStreams) {
  connector.connect();
  EXPECT_TRUE(connector.present());
  EXPECT_TRUE(connector.usable());
  EXPECT_EQ(printed,
            "\nIntelligaze: Intelligaze server is running"
            "\nCoInitialize hr: 1\n"
            "CreateInstance hr: 0\n"
            "\nIntelligaze: pIEtApi instance created"
            "\nIntelligaze: Trying to open Intelligaze API...\tsuccess!"
            "\nIntelligaze: Setting raw data success!"
            "\nIntelligaze: enable data streaming success!\n"
            "\nIntelligaze: Hiding status window success!\n");
  // ElementsAre fixes the full sequence, so any extra, missing or reordered runtime call fails the
  // test.
  EXPECT_THAT(runtime.log.calls(),
              ElementsAre("createMutex(Local\\AleaIntelliGaze30)", "closeMutex", "coInitialize",
                          "releaseApi", "coCreateInstance({49CBD30C-3E4F-3206-80F2-B660302E644C})",
                          "oleRun", "queryInterface({8F8C391C-DFB1-361E-ADED-EC7E42B02B49})",
                          "releaseUnknown",
                          "open(ABCDEFGHIJKLMNO,127.0.0.1,27412,127.0.0.1,27413)",
                          "setRawDataCallback(0)", "dataStreaming(1)", "hideStatusWindow"));
}

// Both probe outcomes mean no server; the two messages differ only in the trailing newline, and
// neither path reaches coInitialize or allows calibration.
TEST_F(IntelliGazeConnectorTest, MissingServerIsNotPresent) {
  struct {
    Probe probe;
    const char* message;
  } cases[] = {
      {Probe::Created, "\nIntelligaze: Intelligaze server not running\n"},
      {Probe::CreateFailed, "\nIntelligaze: Intelligaze server not running"},
  };
  for (const auto& c : cases) {
    // A fresh runtime per case keeps the probe setting and the call log from carrying over.
    FakeIntelliGazeRuntime rt;
    rt.probe = c.probe;
    std::string out;
    IntelliGazeConnector con(rt, clock, [&out](const std::string& m) { out += m; }, "k");
    con.connect();
    EXPECT_FALSE(con.present());
    EXPECT_EQ(out, c.message);
    EXPECT_THAT(rt.log.calls(), Not(Contains("coInitialize")));
    EXPECT_FALSE(con.calibrate());
  }
}

TEST_F(IntelliGazeConnectorTest, ServerSetupErrorsArePrinted) {
  // Each named call fails in turn, but connect goes on after each failure and prints an error for
  // it.
  runtime.failing = {"setRawDataCallback", "dataStreaming", "hideStatusWindow"};
  connector.connect();
  EXPECT_NE(printed.find("\nIntelligaze: Setting raw data error!"
                         "\nIntelligaze: enable data streaming error!\n"
                         "\nIntelligaze: Hiding status window error!\n"),
            std::string::npos);
  EXPECT_FALSE(connector.usable());  // the last call failed
}

TEST_F(IntelliGazeConnectorTest, InstanceNotCreated) {
  // As int32_t the code is negative: 0x80040154 is 2147746132 unsigned, minus 2^32 gives the
  // -2147221164 expected below.
  runtime.createHr = static_cast<int32_t>(0x80040154u);  // class not registered
  connector.connect();
  // The server was found, so present() holds even though no API instance exists to use.
  EXPECT_TRUE(connector.present());
  EXPECT_FALSE(connector.usable());
  EXPECT_NE(printed.find("CreateInstance hr: -2147221164\n"
                         "\nIntelligaze: pIEtApi instance not created"),
            std::string::npos);
  // Without an api, nothing is called on it, at calibration or at close.
  runtime.log.clear();
  EXPECT_FALSE(connector.calibrate());
  connector.close();
  EXPECT_THAT(runtime.log.calls(), ElementsAre("coUninitialize", "releaseApi"));
}

// Two refusals then success: each retry waits 1000 ms on the clock, so two waits leave it at 2000.
TEST_F(IntelliGazeConnectorTest, RefusedOpenIsRetriedEverySecond) {
  runtime.refusedOpens = 2;
  connector.connect();
  EXPECT_TRUE(connector.usable());
  EXPECT_NE(printed.find("\nIntelligaze: Trying to open Intelligaze API...\terror!"
                         "\nIntelligaze: Trying to open Intelligaze API...\terror!"
                         "\nIntelligaze: Trying to open Intelligaze API...\tsuccess!"),
            std::string::npos);
  EXPECT_EQ(clock.millis(), 2000);
}

// Attempts stop at 10, with a 1000 ms wait only between attempts, 9 waits, 9000 ms; COM is still
// uninitialised afterwards.
TEST_F(IntelliGazeConnectorTest, OpenGivesUpAfterTenAttempts) {
  runtime.refusedOpens = 1000;
  connector.connect();
  EXPECT_FALSE(connector.present());
  size_t attempts = 0;
  // rfind with position 0 matches only entries that start with "open(".
  for (const std::string& call : runtime.log.calls()) attempts += call.rfind("open(", 0) == 0;
  EXPECT_EQ(attempts, 10u);
  EXPECT_EQ(clock.millis(), 9000);
  EXPECT_NE(printed.find("\terror!\nIntelligaze: API not opened after 10 attempts; continuing "
                         "without Intelligaze\n"),
            std::string::npos);
  EXPECT_THAT(runtime.log.calls(), Contains("coUninitialize"));
}

TEST_F(IntelliGazeConnectorTest, RawDataKeepsOnlyUsablePoints) {
  connector.connect();
  // A negative coordinate such as -3.7 is kept; only the cases listed below are dropped.
  runtime.deliver(7, 12.9, -3.7);
  IntelliGazeSample s = connector.sample();
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.stamp, 7);
  EXPECT_EQ(s.x, 12);  // truncated toward zero
  EXPECT_EQ(s.y, -3);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    const char* name;
    double x, y;
  } dropped[] = {{"x at the left edge", 0.0, 300.0},
                 {"y at the top edge", 300.0, 0.0},
                 {"not a number", nan, 300.0},
                 {"beyond any screen", 1e12, 300.0}};
  for (const auto& d : dropped) {
    SCOPED_TRACE(d.name);
    runtime.deliver(8, d.x, d.y);
    s = connector.sample();
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.stamp, 7);  // the rest of the last valid sample stays
    EXPECT_EQ(s.x, 12);
  }
  // After the dropped points eyesSeen() is false, even though a valid point came earlier.
  EXPECT_FALSE(connector.eyesSeen());

  // onRawData is called directly here, with a zeroed buffer and with a null pointer; neither
  // changes the kept stamp.
  uint8_t shortRecord[100] = {};
  connector.onRawData(shortRecord, sizeof shortRecord);  // too short to read: ignored
  connector.onRawData(nullptr, 400);
  EXPECT_EQ(connector.sample().stamp, 7);
}

TEST_F(IntelliGazeConnectorTest, StatusWindowFollowsOurWindow) {
  connector.connect();
  runtime.log.clear();
  connector.placeStatusWindow(WindowRect{100, 50, 1000, 800});
  connector.placeStatusWindow(WindowRect{100, 50, 1000, 800});  // unchanged: not re-sent
  connector.placeStatusWindow(WindowRect{120, 50, 1000, 800});  // moved
  connector.windowResized(WindowRect{120, 50, 1000, 800});      // same placement
  connector.windowResized(WindowRect{120, 50, 500, 400});       // resized
  connector.hideStatusWindow();
  connector.windowResized(WindowRect{0, 0, 800, 600});  // hidden: nothing to move
  // Only placements that changed are sent. For {100,50,1000,800} the window goes to (980,730) at
  // 144x50; at 500x400 the offset from the bottom-right corner halves from 120 to 60 and the width
  // to 72, while the height stays 50.
  EXPECT_THAT(runtime.log.calls(),
              ElementsAre("showStatusWindow(980,730,144,50)", "showStatusWindow(1000,730,144,50)",
                          "showStatusWindow(560,390,72,50)", "hideStatusWindow"));
  EXPECT_FALSE(connector.statusWindowShown());
}

TEST_F(IntelliGazeConnectorTest, CalibrateAndClose) {
  connector.connect();
  runtime.log.clear();
  // Calibration is logged as startCalibration(1,1) and also hides the status window.
  EXPECT_TRUE(connector.calibrate());
  printed.clear();
  connector.close();
  EXPECT_FALSE(connector.present());
  EXPECT_EQ(printed, "\nturned off data streaming success!\nclosing intellgaze success!");
  EXPECT_THAT(runtime.log.calls(),
              ElementsAre("startCalibration(1,1)", "hideStatusWindow", "dataStreaming(0)",
                          "close", "coUninitialize", "releaseApi"));

  // Failures set before construction are cleared for connect, then set again so that only the
  // calls inside close() fail.
  FakeIntelliGazeRuntime failing;
  failing.failing = {"dataStreaming", "close"};
  std::string out;
  IntelliGazeConnector c(failing, clock, [&out](const std::string& m) { out += m; }, "k");
  failing.failing.clear();
  c.connect();
  failing.failing = {"dataStreaming", "close"};
  out.clear();
  c.close();
  EXPECT_EQ(out, "\nturned off data streaming error!\nclosing intellgaze error!");
}

}  // namespace
}  // namespace sorvane
