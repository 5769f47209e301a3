/*
 * Starts a child with posix_spawn and waits for it. runShellCommand hands the text to /bin/sh -c
 * and blocks in waitpid. runProgram builds argv and a merged environment, can send output to a
 * file, and then polls the child every 20 ms on the given clock so it can report progress. Both
 * turn the wait status into a ShellResult through exitStatusOf.
 */
#include "platform/shell_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"

extern char** environ;

namespace sorvane {

namespace {

// The exit status; 128 + n for a child killed by signal n.
int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ShellResult runShellCommand(const std::string& commandLine) {
  ShellResult result;
  // posix_spawn takes non-const char*, so the strings are copied into locals whose buffers outlive
  // the call.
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
  if (r >= 0) result.exitStatus = exitStatusOf(status);
  return result;
}

ShellResult runProgram(const ProgramRun& run, Clock& clock,
                       const std::function<void(double)>& waiting) {
  ShellResult result;
  if (run.argv.empty()) return result;
  std::vector<std::string> args = run.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Our environment, minus the names `run` sets, plus `run`'s entries.
  std::vector<std::string> envStrings;
  // The key keeps the '=', so "PATH=x" matches "PATH=" but not "PATHX="; an entry without '='
  // gives npos + 1, which is 0, and so an empty key.
  auto nameOf = [](const std::string& kv) { return kv.substr(0, kv.find('=') + 1); };
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv = *e;
    bool replaced = false;
    for (const std::string& mine : run.environment) replaced = replaced || nameOf(mine) == nameOf(kv);
    if (!replaced) envStrings.push_back(kv);
  }
  envStrings.insert(envStrings.end(), run.environment.begin(), run.environment.end());
  std::vector<char*> envp;
  for (std::string& kv : envStrings) envp.push_back(kv.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!run.outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, run.outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // stderr becomes a copy of the new stdout, so both streams go to the one file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  result.started = true;

  const int64_t start = clock.micros();
  // Reports fall due one second apart from the start; each report moves nextReport on by a second.
  int64_t nextReport = start + 1000000;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // A wait failure other than EINTR returns with started true and exitStatus -1.
    if (r < 0 && errno != EINTR) return result;
    if (waiting && clock.micros() >= nextReport) {
      waiting(static_cast<double>(clock.micros() - start) / 1e6);
      nextReport += 1000000;
    }
    clock.sleepMicros(20000);
  }
  result.exitStatus = exitStatusOf(status);
  return result;
}

}  // namespace sorvane
