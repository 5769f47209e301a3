#pragma once
// The instrument's two start flags. The arguments after the program name,
// joined with single spaces, must equal "-ASIO_ON" or "-midi" exactly, so at
// most one flag can be given: "-ASIO_ON -midi" sets neither.

#include <string>
#include <vector>

namespace sorvane {

struct StartFlags {
  bool asio = false;  // "-ASIO_ON": start with the low-latency audio interface
  bool midi = false;  // "-midi": start with MIDI OUT on, and keep it on
};

StartFlags parseStartFlags(const std::vector<std::string>& argsAfterProgram);

// True when the arguments start the instrument (none, or exactly one of the
// flags) rather than a subcommand.
bool isInstrumentCommandLine(const std::vector<std::string>& argsAfterProgram);

}  // namespace sorvane
