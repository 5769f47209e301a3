#pragma once
// The instrument's log goes to a file, so a failure that takes sound, MIDI,
// OSC or gaze input away would go unseen by whoever started it from a
// terminal. These are the log lines that mean such a loss, each turned into
// one terminal line that says what is lost and what to do. Stateless; any
// thread.

#include <string>

namespace sorvane {

// The terminal line for `logLine` (without the program name), or "" when the
// line reports no such loss. `jackChosen`: the low-latency interface (JACK)
// was asked for, so a missing device means a missing JACK server.
std::string terminalNotice(const std::string& logLine, bool jackChosen);

}  // namespace sorvane
