#include "platform/command_line.h"

namespace sorvane {
namespace {

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s += ' ';
    s += args[i];
  }
  return s;
}

}  // namespace

StartFlags parseStartFlags(const std::vector<std::string>& argsAfterProgram) {
  std::string all = joined(argsAfterProgram);
  StartFlags f;
  f.asio = all == "-ASIO_ON";
  f.midi = all == "-midi";
  return f;
}

bool isInstrumentCommandLine(const std::vector<std::string>& argsAfterProgram) {
  if (argsAfterProgram.empty()) return true;
  StartFlags f = parseStartFlags(argsAfterProgram);
  return f.asio || f.midi;
}

}  // namespace sorvane
