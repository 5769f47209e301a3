/*
 * Applies the flags of a second program start to the running instance. Each requested feature is
 * switched on only when it is off. Its state is then read back, so the returned sentence, which is
 * also logged, says what actually happened.
 */
#include "app/second_start.h"

#include "platform/command_line.h"

namespace sorvane {

std::string applySecondStart(const std::vector<std::string>& words, SecondStart o) {
  const StartFlags f = parseStartFlags(words);
  std::string said = "the running instrument came to the front";
  o.pages.forwardedFlags(f.asio, f.midi);
  if (f.asio) {
    const AudioOutput& out = o.sound.output();
    // `out` is a reference, so the asio() and running() checks after the command see the state the
    // command left.
    if (!out.asio()) o.sound.handle(Command{CommandKind::AudioInterfaceSet, 1, CommandSource::Key, {}});
    said += out.asio() && out.running() ? "; it plays through JACK"
                                        : "; JACK could not be opened (is the JACK server running?)";
  }
  if (f.midi) {
    if (!o.play.routing().midiOut.load()) o.play.setMidiOut(true);
    const MidiPortMenu& ports = o.play.midiPorts();
    // selected is -1 when no port opened, so the index is used only when it is 0 or more.
    said += ports.selected >= 0 ? "; MIDI OUT is on, to " + ports.entries[static_cast<size_t>(ports.selected)]
                                : "; MIDI OUT is on, but no MIDI output port could be opened";
  }
  if (f.recordGaze) {
    o.gaze.setRecording(true);
    said += o.gaze.recording() ? "; gaze is recorded into " + o.userFolder + "gazeRecording.csv"
                               : "; gaze recording could not start (see the log)";
  }
  std::string w;
  for (const std::string& s : words) w += " " + s;
  // ["-midi"] logs "Second start with -midi: …", and no words logs "Second start: …".
  o.log.line("Second start" + std::string(words.empty() ? "" : " with") + w + ": " + said);
  return said;
}

}  // namespace sorvane
