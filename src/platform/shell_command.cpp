#include "platform/shell_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace sorvane {

ShellResult runShellCommand(const std::string& commandLine) {
  ShellResult result;
  std::string sh = "/bin/sh", dashC = "-c", cmd = commandLine;
  char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn rather than fork: safe from a process with running threads.
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return result;
  result.started = true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitStatus = 128 + WTERMSIG(status);
  return result;
}

}  // namespace sorvane
