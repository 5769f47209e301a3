#include "platform/command_line.h"

namespace sorvane {
namespace {

bool looksLikeStartFlag(const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && arg[1] != '-'; }

}  // namespace

StartFlags parseStartFlags(const std::vector<std::string>& argsAfterProgram) {
  StartFlags f;
  for (const std::string& arg : argsAfterProgram) {
    if (arg == "-ASIO_ON") {
      f.asio = true;
    } else if (arg == "-midi") {
      f.midi = true;
    } else if (arg == "-recordGaze") {
      f.recordGaze = true;
    } else {
      f.unknown.push_back(arg);
    }
  }
  return f;
}

bool isInstrumentCommandLine(const std::vector<std::string>& argsAfterProgram) {
  for (const std::string& arg : argsAfterProgram)
    if (!looksLikeStartFlag(arg)) return false;
  return true;
}

}  // namespace sorvane
