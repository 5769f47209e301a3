// Runs the real executable, as a user would, under the test display.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "app_process.h"
#include "platform/single_instance.h"

namespace sorvane {
namespace {

TEST_F(AppTest, ScreenshotRunsTheProgramAndWritesTheLastFrame) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  std::string shot = (home_ / "shot.png").string();
  ASSERT_EQ(run({"--screenshot", shot, "--frames", "10"}), 0) << err();
  Image img;
  ASSERT_TRUE(img.load(shot));
  EXPECT_GE(img.width(), 1366);  // the window, maximised or full screen
  EXPECT_GE(img.height(), 768);
  const uint8_t* corner = img.pixel(2, 2);  // the default background, black
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
  // The normal program ran: logs in the user folder, the thread started.
  EXPECT_NE(slurp(user() / "logFile.txt").find("Thread Setup Complete\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(user() / "errorLog.txt"));
  EXPECT_NE(err().find("wrote " + shot), std::string::npos);  // said on the terminal
}

// Without sound the player is told on screen too, in a box at the bottom.
TEST_F(AppTest, ASilentStartSaysSoOnScreen) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  std::string shot = (home_ / "silent.png").string();
  ASSERT_EQ(run({"--screenshot", shot, "--frames", "90"}), 0) << err();
  if (slurp(user() / "logFile.txt").find("No audio output device found") == std::string::npos)
    GTEST_SKIP() << "this machine has sound";
  EXPECT_NE(err().find("sorvane: no sound: no audio output device was found"), std::string::npos) << err();
  Image img;
  ASSERT_TRUE(img.load(shot));
  int boxPixels = 0;
  for (int y = img.height() * 9 / 10; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const uint8_t* p = img.pixel(x, y);
      boxPixels += p[0] == 150 && p[1] == 0 && p[2] == 0;
    }
  }
  EXPECT_GT(boxPixels, 5000) << "the notice's box";
}

TEST_F(AppTest, SecondInstanceLeavesAtOnceAndTheFirstPlaysOn) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  pid_t first = start({});
  ASSERT_TRUE(waitForLog("Thread Setup Complete")) << slurp(user() / "errorLog.txt");
  const std::string logBefore = slurp(user() / "logFile.txt");
  pid_t second = start({});
  EXPECT_EQ(waitExit(second, 10), 0);
  EXPECT_NE(err().find("sorvane: already running; the running instrument came to the front"), std::string::npos)
      << err();
  // A second start with a flag hands it over: MIDI OUT is switched on in the running one.
  second = start({"--midi"});
  EXPECT_EQ(waitExit(second, 10), 0) << err();
  EXPECT_NE(err().find("; MIDI OUT is on"), std::string::npos) << err();
  EXPECT_TRUE(waitForLog("Second start with -midi: the running instrument came to the front; MIDI OUT is on"))
      << slurp(user() / "logFile.txt");
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first instance must keep running";
  // The second start asked for the lock before touching the logs.
  EXPECT_EQ(slurp(user() / "logFile.txt").rfind(logBefore, 0), 0u) << "the running instrument's log was emptied";

  // Quitting: MyThread is stopped and joined, the process leaves with 0.
  kill(first, SIGTERM);
  EXPECT_EQ(waitExit(first), 0);
  // The lock is free again.
  std::string shot = (home_ / "after.png").string();
  EXPECT_EQ(run({"--screenshot", shot, "--frames", "1"}), 0) << err();
}

// An instrument that holds the lock but does not answer (hung, or stopped in
// a debugger): the second start says so and exits 3; no display is needed.
TEST_F(AppTest, ASecondStartThatGetsNoAnswerSaysTheFlagsWereNotPassedOn) {
  fs::create_directories(user());
  SingleInstance mute(user().string() + "/");
  ASSERT_EQ(mute.acquire(), SingleInstance::Role::First);
  EXPECT_EQ(run({"-midi"}, false), 3);
  EXPECT_NE(err().find("did not answer within 5 s; the start flags were not passed on"), std::string::npos) << err();
  EXPECT_EQ(mute.pollRequests().size(), 1u);
  EXPECT_FALSE(fs::exists(user() / "logFile.txt")) << "the running one's logs are left alone";
}

TEST_F(AppTest, WithoutADisplayOneClearLinePointsAtScreenshot) {
  EXPECT_EQ(run({}, false), 1);
  std::string e = err();
  EXPECT_NE(e.find("DISPLAY"), std::string::npos) << e;
  EXPECT_NE(e.find("--screenshot"), std::string::npos) << e;
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
}

TEST_F(AppTest, SubcommandsPrintToTheTerminal) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inOut, inErr;
  } cases[] = {
      {{"--version"}, 0, std::string("sorvane ") + SORVANE_VERSION, ""},
      {{"--help"}, 0, "--screenshot FILE", ""},
      {{"bogus"}, 2, "", "see sorvane --help"},
      {{"play"}, 2, "", "--script is required"},
      {{"play", "--help"}, 0, "usage: sorvane play", ""},
      {{"play", "--free", "-h"}, 0, "usage: sorvane play", ""},
      {{"play", "--script", "/nonexistent.csv"}, 1, "", "/nonexistent.csv: not a readable file"},
      {{"--screenshot"}, 2, "", "--screenshot needs a value"},
      {{"--screenshot", "x.png", "--frames", "0"}, 2, "", "--frames needs a whole number"},
      {{"inspect"}, 2, "", ""},
      // Misspelt notes and instruments are errors, not a silent take.
      {{"render", "--instrument", "x.sfz", "--notes", "H9:0:1:100", "--out", (home_ / "x.wav").string()},
       2, "", "unknown note \"H9\""},
      {{"play", "--script", (home_ / "s0.csv").string(), "--instrument", "Nonexistent"},
       2, "", "no instrument named \"Nonexistent\"; the catalog has: "},
      {{"--midi", "--bogus-flag"}, 2, "", "see sorvane --help"},
  };
  std::ofstream(home_ / "s0.csv") << "0,mouse,10,10\n";
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args, false), c.status) << c.args[0];
    EXPECT_NE(out().find(c.inOut), std::string::npos) << out();
    EXPECT_NE(err().find(c.inErr), std::string::npos) << err();
  }
  EXPECT_FALSE(fs::exists(user() / "logFile.txt"));  // only the instrument redirects
}

// A desktop launcher may pass several flags, and one we do not know.
// What stops sound, MIDI or OSC input is said on the terminal too, once, with what to do.
TEST_F(AppTest, StartFlagsCombineAndUnknownOnesAreNamed) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  // The OSC port taken by another program (or by a test beside this one).
  const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(12345);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  (void)::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // No JACK server of this name: JACK was asked for and is not there.
  pid_t app = start({"-ASIO_ON", "--midi", "-fancy"}, true, {"JACK_DEFAULT_SERVER=sorvane-none-" + std::to_string(::getpid())});
  ASSERT_TRUE(waitForLog("Thread Setup Complete")) << slurp(user() / "logFile.txt");
  kill(app, SIGTERM);
  EXPECT_EQ(waitExit(app), 0);
  ::close(taken);
  const std::string e = err();
  EXPECT_NE(e.find("ignoring the start flag '-fancy'"), std::string::npos) << e;
  EXPECT_NE(e.find("sorvane: no sound: the JACK server is not running; start it"), std::string::npos) << e;
  EXPECT_NE(e.find("sorvane: no OSC input: cannot listen on 127.0.0.1:12345"), std::string::npos) << e;
  EXPECT_NE(e.find("gaze over OSC (/sorvane/gaze) are off"), std::string::npos) << e;
  EXPECT_EQ(e.find("no sound", e.find("no sound") + 1), std::string::npos) << "said once\n" << e;
  const std::string log = slurp(user() / "logFile.txt");
  EXPECT_NE(log.find("Start flags: -ASIO_ON -midi\n"), std::string::npos) << log;
}

TEST_F(AppTest, PlayRunsAScriptHeadlessAndWritesTakeAndReport) {
  const fs::path script = home_ / "s.csv";
  {
    std::ofstream f(script);
    for (int t = 0; t < 600; t += 16) f << t << ",gaze,368,468\n";  // key 1 of the ring
    f << "800,gaze,5,5\n";
  }
  const fs::path take = home_ / "take.wav", report = home_ / "report.json";
  ASSERT_EQ(run({"play", "--free", "--script", script.string(), "--out", take.string(), "--report", report.string()},
                false),
            0)
      << err();
  EXPECT_NE(out().find("note events"), std::string::npos) << out();
  EXPECT_GT(fs::file_size(take), 44u + 48000u * 4u);
  const std::string json = slurp(report);
  for (const char* key : {"\"notes\":[{\"t_ms\":", "\"commands\":", "\"dwellFires\":", "\"pages\":", "\"log\":"})
    EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
  EXPECT_FALSE(fs::exists(user() / "SorvaneSettings.dat")) << "play keeps away from the user's settings";
}

// A scored run keeps its chart and history only in a user folder that stays:
// --user-dir names one, and the report names the files; the default scratch
// folder goes away with them, so the report names none.
TEST_F(AppTest, PlayKeepsTheScoreFilesInTheUserFolderItIsGiven) {
  const std::string song = std::string(SORVANE_RESOURCE_DIR) + "/catalog/1-First Steps/1-Ode to Joy.xml";
  ASSERT_TRUE(fs::exists(song));
  const fs::path script = home_ / "bot.csv", report = home_ / "report.json", mine = home_ / "mine";
  ASSERT_EQ(run({"bot", "--exercise", song, "--mode", "rhythm", "--out", script.string(), "--noise-px", "0",
                 "--blink-every-s", "0"},
                false),
            0)
      << err();
  ASSERT_EQ(run({"play", "--exercise", song, "--mode", "rhythm", "--script", script.string(), "--user-dir",
                 mine.string(), "--report", report.string()},
                false),
            0)
      << err();
  EXPECT_NE(out().find("score 100"), std::string::npos) << out();
  std::string json = slurp(report);
  const fs::path history = mine / "scores" / "1-First Steps-1-Ode to Joy-history.csv";
  EXPECT_NE(json.find("\"scoreHistory\":\"" + history.string() + "\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"timingChart\":\"" + (mine / "scores").string() + "/1-First Steps-1-Ode to Joy-"),
            std::string::npos)
      << json;
  EXPECT_NE(slurp(history).find(",rhythm,100.00,100.00\n"), std::string::npos);

  ASSERT_EQ(run({"play", "--exercise", song, "--mode", "rhythm", "--script", script.string(), "--report",
                 report.string()},
                false),
            0)
      << err();
  json = slurp(report);
  EXPECT_EQ(json.find("timingChart"), std::string::npos) << json;
  EXPECT_EQ(json.find("scoreHistory"), std::string::npos) << json;
}

}  // namespace
}  // namespace sorvane
