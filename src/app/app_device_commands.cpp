// App: the advanced page's set-up commands (sound interface and device,
// buffer size, MIDI OUT and its port, split output) and the gaze recorder.
#include "app/app.h"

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
                         sound_.bindSlots(play_.noteOutput());
                         AudioOutput& out = sound_.output();
                         out.rebuildDeviceMenuAndStart();
                         advancedPage_.setAudioDevices(out.menuLabels(), out.selectedIndex(), ui_);
                       });
  if (on) applyChangedParameters("MIDI controllers");
  else play_.holdMidiPort(false);  // after the notes-off went out through it
}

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

}  // namespace sorvane
