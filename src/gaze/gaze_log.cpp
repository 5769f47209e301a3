/*
 * Gives a sink that writes each message unchanged to standard output and flushes at once.
 */
#include "gaze/gaze_log.h"

#include <cstdio>

namespace sorvane {

GazeLog stdoutGazeLog() {
  return [](const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
  };
}

}  // namespace sorvane
