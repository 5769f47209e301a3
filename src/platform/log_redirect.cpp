#include "platform/log_redirect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace sorvane {
namespace {

// dup2 onto the descriptor rather than freopen on the stream: a failed
// freopen closes the original stream, and the program should carry on with it.
bool redirect(FILE* stream, int fd, const std::string& path) {
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;
  std::fflush(stream);
  bool ok = ::dup2(file, fd) >= 0;
  ::close(file);
  return ok;
}

}  // namespace

LogRedirect redirectStandardStreams(const std::string& userFolder) {
  std::string base = userFolder;
  if (!base.empty() && base.back() != '/') base += '/';
  LogRedirect r;
  r.stdoutRedirected = redirect(stdout, STDOUT_FILENO, base + "logFile.txt");
  if (r.stdoutRedirected) std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  r.stderrRedirected = redirect(stderr, STDERR_FILENO, base + "errorLog.txt");
  if (r.stderrRedirected) std::setvbuf(stderr, nullptr, _IONBF, 0);
  return r;
}

}  // namespace sorvane
