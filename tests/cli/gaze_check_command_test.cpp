// `sorvane gaze-check` on recordings: the bot's gaze-check script, a
// malformed one, and the usage errors.

#include "cli/gaze_check_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/bot.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Each test works in its own folder under the gtest temp dir. The folder is made in SetUp and
// removed in TearDown, so recordings and a saved check never reach the next test.
class GazeCheckCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing one folder.
    dir_ = fs::path(::testing::TempDir()) / ("gaze_check_cmd_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  int run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    // Both streams are emptied first, so each call's checks see only that call's output. The
    // folder goes in with a trailing slash, the same prefix form that loadGazeCheck is given
    // below.
    return runGazeCheck(args, out_, err_, dir_.string() + "/");
  }
  fs::path dir_;
  std::ostringstream out_, err_;
};

// A recording of the check by a player with nystagmus: told in words, and
// with --save kept where the instrument reads it.
TEST_F(GazeCheckCommand, MeasuresARecordingAndKeepsIt) {
  const std::string rec = (dir_ / "check.csv").string();
  std::ostringstream o, e;
  // The bot writes the recording with a 40 px nystagmus. The same --start-ms of 1500 goes to the
  // bot and to the command.
  ASSERT_EQ(runBot({"--mode", "gaze-check", "--out", rec, "--nystagmus-px", "40", "--start-ms", "1500"}, o, e), 0)
      << e.str();
  // --save asks the command to keep the measurement in the test folder, where loadGazeCheck then
  // reads it.
  ASSERT_EQ(run({"--recording", rec, "--start-ms", "1500", "--save"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("Tracker: 60 samples a second"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("Target 5 (bottom left)"), std::string::npos);
  EXPECT_NE(out_.str().find("as in nystagmus"), std::string::npos);
  GazePrecision p;
  std::string error;
  // Reading the saved check back proves the oscillation was kept. 20 px is a lower bound well
  // under the bot's 40 px.
  ASSERT_TRUE(loadGazeCheck(dir_.string() + "/", &p, &error)) << error;
  EXPECT_GT(p.oscillationPx, 20);
}

TEST_F(GazeCheckCommand, BadInputIsNamed) {
  const std::string rec = (dir_ / "bad.csv").string();
  std::ofstream(rec) << "# a recording\n0,gaze,10,10\n17,filtered,10,10\n33,gaze,ten,10\n";
  // In this table, usage errors exit with 2, while a file that is missing or malformed exits with
  // 1. The message is looked for inside err, not matched whole.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{}, 2, "--recording is required"},
      {{"--recording"}, 2, "--recording needs a value"},
      {{"--recording", rec, "--size", "10"}, 2, "bad value \"10\" for --size"},
      {{"--recording", rec, "--start-ms", "-5"}, 2, "bad value \"-5\" for --start-ms"},
      {{"--frobnicate"}, 2, "unknown argument \"--frobnicate\""},
      {{"--recording", (dir_ / "missing.csv").string()}, 1, "missing.csv: cannot be read"},
      {{"--recording", rec}, 1, "bad.csv:4: a gaze line is \"t_ms,gaze,x,y\" with numbers"},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels a failure with the case's message, so the failing row can be told apart.
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run(c.args), c.status);
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
  }
  // A check without samples at every target is told, but not kept.
  std::ofstream(rec, std::ios::trunc) << "0,gaze,683,384\n17,gaze,683,384\n";
  EXPECT_EQ(run({"--recording", rec, "--save"}), 1);
  EXPECT_NE(out_.str().find("Not enough gaze samples"), std::string::npos);
  // The exit status is 1 and the command still writes its report to out, yet --save leaves no
  // file.
  EXPECT_FALSE(fs::exists(dir_ / kGazeCheckFile));
}

}  // namespace
}  // namespace sorvane
