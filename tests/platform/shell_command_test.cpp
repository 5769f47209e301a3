/*
 * Checks the two ways of running outside commands. runShellCommand hands one whole line to the
 * shell, waits for it and reports its exit status; a shell killed by a signal reports 128 plus the
 * signal number, and a command the shell cannot find reports 127. runProgram starts argv directly
 * with extra environment entries and its output sent to a file, calling a callback while it waits.
 * ShellResult.started tells a program that could not be launched apart from one that ran and
 * failed.
 */
#include "platform/shell_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"

namespace sorvane {

TEST(ShellCommand, WaitsAndReturnsExitStatus) {
  EXPECT_EQ(runShellCommand("exit 0").exitStatus, 0);
  EXPECT_EQ(runShellCommand("exit 7").exitStatus, 7);
  // The shell sends SIGTERM (15) to itself, so the status is 128 + 15.
  EXPECT_EQ(runShellCommand("kill -TERM $$").exitStatus, 128 + 15);
  EXPECT_EQ(runShellCommand("no-such-command-sorvane 2>/dev/null").exitStatus, 127);
}

TEST(ShellCommand, RunsTheWholeLineThroughTheShellAndWaits) {
  // The process id in the name keeps parallel test runs from sharing one file; the remove below
  // keeps a leftover file from an earlier run from passing the test.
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

TEST(RunProgram, PassesEachArgumentUnchangedWithoutAShell) {
  namespace fs = std::filesystem;
  const fs::path out = fs::temp_directory_path() / ("sorvane_program_" + std::to_string(::getpid()) + ".txt");
  ManualClock clock;
  int reports = 0;
  ProgramRun run;
  // printf prints its arguments one per line; a shell would have split, expanded or run them.
  run.argv = {"printf", "%s|%s|%s\n", "a b; echo no", "$(id) `id` *", "-x"};
  run.environment = {"SORVANE_PROBE=1"};
  run.outputPath = out.string();
  ShellResult r = runProgram(run, clock, [&](double) { ++reports; });
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 0);
  std::ostringstream text;
  text << std::ifstream(out).rdbuf();
  EXPECT_EQ(text.str(), "a b; echo no|$(id) `id` *|-x\n");

  // A shell is run on purpose here to check that the extra environment entry reaches the child;
  // the sleep gives the callback time to be called at least once.
  run.argv = {"sh", "-c", "test \"$SORVANE_PROBE\" = 1 && sleep 0.3 && exit 5"};
  r = runProgram(run, clock, [&](double) { ++reports; });
  EXPECT_EQ(r.exitStatus, 5);
  EXPECT_GT(reports, 0) << "the waiting callback reports while the program runs";

  // A program that cannot be started gives started false rather than the shell's 127.
  run.argv = {"no-such-program-sorvane"};
  EXPECT_FALSE(runProgram(run, clock).started);
  fs::remove(out);
}

}  // namespace sorvane
