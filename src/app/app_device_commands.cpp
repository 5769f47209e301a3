// App: the advanced page's set-up commands (sound interface and device,
// buffer size, MIDI OUT and its port, split output), the gaze recorder, and
// the start flags a second start forwards.
#include "app/app.h"

#include "platform/command_line.h"

namespace sorvane {

bool App::dispatchDevice(const Command& c) {
  AudioOutput& out = sound_.output();
  switch (c.kind) {
    case CommandKind::AudioInterfaceSet:
      // The device dialogs of some back-ends cannot show over a full screen.
      window_.setFullscreen(false);
      state_.reapplyFullscreen = true;
      out.setAsio(c.value != 0);
      out.rebuildDeviceMenuAndStart();
      advancedPage_.setAudioDevices(out.menuLabels(), out.selectedIndex(), ui_);
      return true;
    case CommandKind::AudioDeviceChosen:
      out.chooseDevice(c.value);
      return true;
    case CommandKind::BufferSizeSet:
      out.setBufferSize(c.value);
      return true;
    case CommandKind::MidiOutSet:
      setMidiOut(c.value != 0);
      return true;
    case CommandKind::MidiPortChosen:
      play_.chooseMidiPort(c.value);
      return true;
    case CommandKind::SplitSet:
      sound_.engine().setSplit(c.value != 0);
      return true;
    case CommandKind::GazeRecorderSet:
      setGazeRecorder(c.value != 0);
      return true;
    default:
      return false;
  }
}

// Sound goes to the MIDI port instead of the samplers, or comes back.
void App::setMidiOut(bool on) {
  NoteOutput& output = play_.noteOutput();
  sound_.engine().setMidiOutMode(on);
  if (on) play_.holdMidiPort(true);
  output.switchMidiOut(on, [this] { sound_.releaseAll(); },
                       [this] {
                         if (modes_.audioGuide) sound_.reloadGuide(false);
                         const int stepper = sound_.reloadUser(false);
                         if (stepper >= 0) play_.routing().userStepper.store(stepper);
                         sound_.reloadSongInstruments();
                         sound_.bindSlots(play_.noteOutput());
                         AudioOutput& out = sound_.output();
                         out.rebuildDeviceMenuAndStart();
                         advancedPage_.setAudioDevices(out.menuLabels(), out.selectedIndex(), ui_);
                       });
  if (on) applyChangedParameters("MIDI controllers");
  else holdMidiPort();  // after the notes-off went out through it
}

// The output port is open while something may go out through it: with MIDI
// OUT on, and while a song is loaded (its markers go out whatever the mode,
// and the metronome, the practice robot and a track without a loaded
// instrument may use it from the song clock, which must not open a port).
// In free play with MIDI OUT off it is closed: on JACK an open port is a
// client the server wakes every cycle.  [main]
void App::holdMidiPort() { play_.holdMidiPort(play_.routing().midiOut.load() || songRun_.hasSong()); }


// The recorder writes "gazeRecording.csv" in the user folder; switching it
// on again starts a new recording.
void App::setGazeRecorder(bool on) {
  advancedPage_.recordGaze.selected = on;
  if (!on) {
    if (!recording_.exchange(false)) return;
    recorder_->close();
    log_.line("Gaze recording stopped");
    return;
  }
  if (recording_.load()) return;
  std::string error;
  const std::string path = folders_.user + "gazeRecording.csv";
  if (!recorder_->open(path, &error, recordedBefore_)) {
    log_.line(error);
    advancedPage_.recordGaze.selected = false;
    return;
  }
  recordedBefore_ = true;
  log_.line("Recording gaze into " + path);
  recording_.store(true);
}

// What a second start asks for: the same as the start flag would have done
// at this start ("-midi" also locks "MIDI OUT" on).
std::string App::applyForwardedFlags(const std::vector<std::string>& words) {
  const StartFlags f = parseStartFlags(words);
  std::string said = "the running instrument came to the front";
  if (f.asio) {
    AudioOutput& out = sound_.output();
    if (!out.asio()) {
      advancedPage_.asio.selected = true;
      dispatchDevice(Command{CommandKind::AudioInterfaceSet, 1, CommandSource::Key, {}});
    }
    said += out.asio() && out.running() ? "; it plays through JACK"
                                        : "; JACK could not be opened (is the JACK server running?)";
  }
  if (f.midi) {
    const bool wasOn = advancedPage_.midiOut.selected;
    advancedPage_.midiOut.selected = true;
    advancedPage_.midiLocked = true;
    if (!wasOn) setMidiOut(true);
    const MidiPortMenu& ports = play_.midiPorts();
    said += ports.selected >= 0 ? "; MIDI OUT is on, to " + ports.entries[static_cast<size_t>(ports.selected)]
                                : "; MIDI OUT is on, but no MIDI output port could be opened";
  }
  if (f.recordGaze) {
    setGazeRecorder(true);
    said += recording_.load() ? "; gaze is recorded into " + folders_.user + "gazeRecording.csv"
                              : "; gaze recording could not start (see the log)";
  }
  log_.line("Second start" + std::string(words.empty() ? "" : " with") + [&] {
    std::string w;
    for (const std::string& s : words) w += " " + s;
    return w;
  }() + ": " + said);
  return said;
}

}  // namespace sorvane
