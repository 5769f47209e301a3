// Runs the real executable, as a user would, under the test display.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/image.h"

namespace fs = std::filesystem;
extern char** environ;

namespace sorvane {
namespace {

std::string slurp(const fs::path& p) {
  std::ostringstream s;
  s << std::ifstream(p).rdbuf();
  return s.str();
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("sorvane_app_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(home_);
    fs::create_directories(home_ / "programdata");
    // The assembled resource folder of the build, reached through PROGRAMDATA.
    fs::create_directory_symlink(SORVANE_RESOURCE_DIR, home_ / "programdata" / "Sorvane");
    fs::create_directories(home_ / "appdata");
  }
  void TearDown() override {
    for (pid_t pid : running_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(home_);
  }
  fs::path user() const { return home_ / "appdata" / "Sorvane"; }

  // Starts sorvane with the test folders; stdout and stderr go to files.
  pid_t start(const std::vector<std::string>& args, bool withDisplay = true) {
    std::vector<std::string> env = {"APPDATA=" + (home_ / "appdata").string(),
                                    "PROGRAMDATA=" + (home_ / "programdata").string(),
                                    "PATH=/usr/bin:/bin", "HOME=" + home_.string()};
    const char* display = std::getenv("DISPLAY");
    if (withDisplay && display) env.push_back(std::string("DISPLAY=") + display);
    if (const char* xauth = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + xauth);
    std::vector<std::string> argv = {SORVANE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    for (auto& e : env) cenv.push_back(e.data());
    cargv.push_back(nullptr);
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string out = (home_ / "out.txt").string(), err = (home_ / "err.txt").string();
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, SORVANE_EXE, &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0);
    running_.push_back(pid);
    return pid;
  }
  // Exit status, or -1 when the process has not ended within `seconds`
  // (a guard against hangs, not a speed measure).
  int waitExit(pid_t pid, double seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        running_.erase(std::find(running_.begin(), running_.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  int run(const std::vector<std::string>& args, bool withDisplay = true) {
    return waitExit(start(args, withDisplay));
  }
  bool waitForLog(const std::string& text, double seconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (slurp(user() / "logFile.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string out() const { return slurp(home_ / "out.txt"); }
  std::string err() const { return slurp(home_ / "err.txt"); }

  fs::path home_;
  std::vector<pid_t> running_;
};

bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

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

TEST_F(AppTest, SecondInstanceLeavesAtOnceAndTheFirstPlaysOn) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  pid_t first = start({});
  ASSERT_TRUE(waitForLog("Thread Setup Complete")) << slurp(user() / "errorLog.txt");
  pid_t second = start({});
  EXPECT_EQ(waitExit(second, 10), 0);
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first instance must keep running";
  // Quitting: MyThread is stopped and joined, the process leaves with 0.
  kill(first, SIGTERM);
  EXPECT_EQ(waitExit(first), 0);
  // The lock is free again.
  std::string shot = (home_ / "after.png").string();
  EXPECT_EQ(run({"--screenshot", shot, "--frames", "1"}), 0) << err();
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
      {{"-ASIO_ON", "-midi"}, 2, "", "see sorvane --help"},
      {{"--screenshot"}, 2, "", "--screenshot needs a value"},
      {{"--screenshot", "x.png", "--frames", "0"}, 2, "", "--frames needs a whole number"},
      {{"inspect"}, 2, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args, false), c.status) << c.args[0];
    EXPECT_NE(out().find(c.inOut), std::string::npos) << out();
    EXPECT_NE(err().find(c.inErr), std::string::npos) << err();
  }
  EXPECT_FALSE(fs::exists(user() / "logFile.txt"));  // only the instrument redirects
}

}  // namespace
}  // namespace sorvane
