/*
 * Turns the words after the program name into start flags and back, and decides whether a command
 * line starts the instrument or a subcommand.
 */
#include "platform/command_line.h"

namespace sorvane {
namespace {

bool isGnuStartFlag(const std::string& arg) {
  return arg == "--jack" || arg == "--midi" || arg == "--record-gaze";
}

bool looksLikeStartFlag(const std::string& arg) {
  // One dash followed by anything but a second dash is flag-shaped, so "-foo" passes while
  // "--foo", "-" and "run" do not; GNU spellings must match exactly.
  return (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') || isGnuStartFlag(arg);
}

}  // namespace

StartFlags parseStartFlags(const std::vector<std::string>& argsAfterProgram) {
  StartFlags f;
  for (const std::string& arg : argsAfterProgram) {
    if (arg == "-ASIO_ON" || arg == "--jack") {
      f.asio = true;
    } else if (arg == "-midi" || arg == "--midi") {
      f.midi = true;
    } else if (arg == "-recordGaze" || arg == "--record-gaze") {
      f.recordGaze = true;
    } else {
      // Any other word, flag-shaped or not, is kept for the caller to report.
      f.unknown.push_back(arg);
    }
  }
  return f;
}

std::vector<std::string> startFlagWords(const StartFlags& flags) {
  std::vector<std::string> words;
  if (flags.asio) words.push_back("-ASIO_ON");
  if (flags.midi) words.push_back("-midi");
  if (flags.recordGaze) words.push_back("-recordGaze");
  return words;
}

bool isInstrumentCommandLine(const std::vector<std::string>& argsAfterProgram) {
  for (const std::string& arg : argsAfterProgram)
    if (!looksLikeStartFlag(arg)) return false;
  // An empty argument list also starts the instrument.
  return true;
}

}  // namespace sorvane
