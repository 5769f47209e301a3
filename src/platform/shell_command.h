#pragma once
// Runs a user-configured command line through the system shell and waits for
// it (the calibration and communication commands of the settings file: running
// them is the job, so the text goes to /bin/sh -c unchanged). Blocks the
// calling thread until the command ends.  [main]

#include <string>

namespace sorvane {

struct ShellResult {
  bool started = false;  // false when the shell could not be started
  int exitStatus = -1;   // the command's exit status; 128 + n when killed by signal n
};

ShellResult runShellCommand(const std::string& commandLine);

}  // namespace sorvane
