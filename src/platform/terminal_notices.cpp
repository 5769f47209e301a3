/*
 * Turns log lines into terminal notices by testing fixed prefixes in order, plus one substring
 * that may appear anywhere in the line; the first match wins, and a line that matches none gives
 * an empty string.
 */
#include "platform/terminal_notices.h"

#include <cstring>

namespace sorvane {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string terminalNotice(const std::string& line, bool jackChosen) {
  if (startsWith(line, "No audio output device found")) {
    return jackChosen ? "no sound: the JACK server is not running; start it (for example with qjackctl), "
                        "or start sorvane without -ASIO_ON/--jack"
                      : "no sound: no audio output device was found; check that PulseAudio or PipeWire is "
                        "running, or start a JACK server and use --jack";
  }
  if (startsWith(line, "Cannot open audio output")) {
    // The text after "Cannot open " is kept, so "Cannot open audio output X" becomes "no sound:
    // audio output X" followed by the advice.
    return "no sound: " + trimmed(line.substr(std::strlen("Cannot open "))) +
           " Choose another output on the advanced page (Alt+X).";
  }
  if (startsWith(line, "MIDI output disabled")) {
    return "no MIDI OUT: neither the ALSA sequencer nor a JACK server is available; load the sequencer "
           "(modprobe snd-seq) or start JACK, then start sorvane again";
  }
  if (startsWith(line, "MIDI input disabled")) {
    return "no MIDI input (a controller cannot start songs): neither the ALSA sequencer nor a JACK server "
           "is available";
  }
  if (line.find("There is no MIDI output port") != std::string::npos) {
    return "MIDI OUT has no port to send to: notes in MIDI OUT mode are lost until a synthesizer's port exists";
  }
  if (startsWith(line, "OSC: cannot listen on ")) {
    const std::string rest = line.substr(std::strlen("OSC: cannot listen on "));
    // Only the text up to the first space is kept as the address; when there is no space, find
    // gives npos and the whole rest is kept.
    const std::string where = rest.substr(0, rest.find(' '));
    return "no OSC input: cannot listen on " + where +
           " (another program has the port, or the address is not this computer's): the remote buttons "
           "and gaze over OSC (/sorvane/gaze) are off; quit the other program, or set oscListenAddress in "
           "~/.config/sorvane/settings.txt";
  }
  return {};
}

}  // namespace sorvane
