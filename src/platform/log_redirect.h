#pragma once
// Sends the instrument's standard output to "logFile.txt" and standard error
// to "errorLog.txt" in the user folder, both truncated. Standard output is made
// line-buffered so a crash loses at most a partial line; standard error stays
// unbuffered. A file that cannot be opened leaves that stream as it was.
// Call once from main() before any thread starts.

#include <string>

namespace sorvane {

struct LogRedirect {
  bool stdoutRedirected = false;
  bool stderrRedirected = false;
};

LogRedirect redirectStandardStreams(const std::string& userFolder);

}  // namespace sorvane
