#pragma once
// Runs a user-configured command line through the system shell and waits for
// it (the calibration and communication commands of the settings file: running
// them is the job, so the text goes to /bin/sh -c unchanged). Blocks the
// calling thread until the command ends.  [main]

#include <functional>
#include <string>
#include <vector>

namespace sorvane {

struct ShellResult {
  bool started = false;  // false when the shell could not be started
  int exitStatus = -1;   // the command's exit status; 128 + n when killed by signal n
};

ShellResult runShellCommand(const std::string& commandLine);

class Clock;

// A program run directly, without a shell: each argument reaches it as one
// argv entry, whatever characters it holds.
struct ProgramRun {
  std::vector<std::string> argv;         // argv[0] is looked up in PATH
  std::vector<std::string> environment;  // "NAME=value", added to ours or replacing ours
  std::string outputPath;                // the child's stdout and stderr; empty: ours
};

// Runs `run` and waits for it, calling `waiting` (when set) with the seconds
// so far about once a second. Time goes through `clock`.  [main]
ShellResult runProgram(const ProgramRun& run, Clock& clock,
                       const std::function<void(double)>& waiting = {});

}  // namespace sorvane
