#pragma once
// The instrument's start flags. They may come in any number, order and
// combination; a flag given twice counts once. Each has its original spelling
// and a GNU one: "-ASIO_ON" or "--jack", "-midi" or "--midi", "-recordGaze"
// or "--record-gaze". An argument that looks like a start flag (one dash,
// then a name) but is not one is collected in `unknown`, so the caller can
// say so on stderr and start anyway: a desktop launcher that passes an extra
// flag must still get the instrument.

#include <string>
#include <vector>

namespace sorvane {

struct StartFlags {
  bool asio = false;        // "-ASIO_ON": start with the low-latency audio interface
  bool midi = false;        // "-midi": start with MIDI OUT on, and keep it on
  bool recordGaze = false;  // "-recordGaze": record gaze, mouse and keys into the user folder
  std::vector<std::string> unknown;
};

StartFlags parseStartFlags(const std::vector<std::string>& argsAfterProgram);

// The flags that are set, in their original spelling (what a second start
// forwards to the running instrument).
std::vector<std::string> startFlagWords(const StartFlags& flags);

// True when the arguments start the instrument (none, or only start-flag
// shaped arguments) rather than a subcommand.
bool isInstrumentCommandLine(const std::vector<std::string>& argsAfterProgram);

}  // namespace sorvane
