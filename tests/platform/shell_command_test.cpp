#include "platform/shell_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace sorvane {

TEST(ShellCommand, WaitsAndReturnsExitStatus) {
  EXPECT_EQ(runShellCommand("exit 0").exitStatus, 0);
  EXPECT_EQ(runShellCommand("exit 7").exitStatus, 7);
  EXPECT_EQ(runShellCommand("kill -TERM $$").exitStatus, 128 + 15);
  EXPECT_EQ(runShellCommand("no-such-command-sorvane 2>/dev/null").exitStatus, 127);
}

TEST(ShellCommand, RunsTheWholeLineThroughTheShellAndWaits) {
  auto out = std::filesystem::temp_directory_path() / ("sorvane_shell_" + std::to_string(::getpid()) + ".txt");
  std::filesystem::remove(out);
  // Quotes, a pipe and a sleep: the result must be complete when we return.
  ShellResult r = runShellCommand("sleep 0.2; echo 'a b' | tr a-z A-Z > '" + out.string() + "'");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 0);
  std::string line;
  std::getline(std::ifstream(out), line);
  EXPECT_EQ(line, "A B");
  std::filesystem::remove(out);
}

}  // namespace sorvane
