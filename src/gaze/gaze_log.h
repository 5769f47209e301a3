#pragma once
// Where the gaze connectors print their messages. The program prints to
// standard output (which start-up redirects to "logFile.txt"); tests capture.
// The tracker handlers print from the tracker's own threads, so a sink must
// accept calls from any thread.

#include <functional>
#include <string>

namespace sorvane {

using GazeLog = std::function<void(const std::string&)>;

// Writes each message to standard output as it stands and flushes.  [any]
GazeLog stdoutGazeLog();

}  // namespace sorvane
