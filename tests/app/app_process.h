#pragma once
// Runs the real executable as a user would: private user and resource
// folders through APPDATA and PROGRAMDATA, output captured in files, every
// process it started killed by pid at the end.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/image.h"

namespace fs = std::filesystem;
extern char** environ;

namespace sorvane {

inline std::string slurp(const fs::path& p) {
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
  pid_t start(const std::vector<std::string>& args, bool withDisplay = true,
              const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = extraEnv;
    std::vector<std::string> base = {"APPDATA=" + (home_ / "appdata").string(),
                                    "PROGRAMDATA=" + (home_ / "programdata").string(),
                                    "PATH=/usr/bin:/bin", "HOME=" + home_.string()};
    env.insert(env.end(), base.begin(), base.end());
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

inline bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

inline bool haveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command line (fixed strings built by the tests).
inline std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// A helper program in the background with our environment; its standard
// output goes to `outFile` (discarded when empty), standard error is discarded.
inline pid_t spawnTool(const std::vector<std::string>& args, const std::string& outFile = "") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = outFile.empty() ? "/dev/null" : outFile;
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// An X server of our own for tests that move the pointer: the pointer is
// shared by every window of a display, so concurrent tests on one display
// would steer each other. DISPLAY points at it while the object lives.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    if (const char* d = std::getenv("DISPLAY")) previous_ = d;
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1366x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (previous_.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", previous_.c_str(), 1);
    }
  }
  bool ready() const { return !display_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string display_, previous_;
};

inline int runTool(const std::vector<std::string>& args) {
  pid_t pid = spawnTool(args);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sorvane
