/*
 * Checks redirectStandardStreams(folder), which sends stdout to logFile.txt and stderr to
 * errorLog.txt in that folder. Existing files are truncated, and output is written line by line,
 * so lines survive an abort. The returned LogRedirect says which streams were redirected, and a
 * folder that cannot be opened leaves both streams as they were. Each test runs in a forked child
 * and checks the result from the parent.
 */
#include "platform/log_redirect.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace sorvane {
namespace {

std::string slurp(const fs::path& p) {
  std::ostringstream s;
  s << std::ifstream(p).rdbuf();
  return s.str();
}

// Redirection changes the whole process, so it runs in a child.
TEST(LogRedirect, BothStreamsLandInTheUserFolderAndSurviveACrash) {
  fs::path dir = fs::temp_directory_path() / ("sorvane_log_redirect_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The earlier contents must be gone afterwards.
  std::ofstream(dir / "logFile.txt") << "old run\n";  // truncated, not appended

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    LogRedirect r = redirectStandardStreams(dir.string());
    std::printf("printf line\n");
    std::cout << "cout line" << std::endl;
    std::fprintf(stderr, "error line\n");
    std::printf("last words\n");
    // abort skips stdio flushing. printf and cout lines must both be present, in order.
    std::abort();  // no flush at exit: line buffering must have written already
    (void)r;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The child must have ended by the abort signal, not by exiting.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(slurp(dir / "logFile.txt"), "printf line\ncout line\nlast words\n");
  EXPECT_EQ(slurp(dir / "errorLog.txt"), "error line\n");
  fs::remove_all(dir);
}

TEST(LogRedirect, UnopenableFolderLeavesStreamsAlone) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    LogRedirect r = redirectStandardStreams("/nonexistent/sorvane/");
    // printf returning 1 confirms that stdout still works.
    bool ok = !r.stdoutRedirected && !r.stderrRedirected && std::printf("x") == 1;
    // _Exit skips exit handlers and stream flushing in the child, and the exit status carries the
    // result.
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sorvane
