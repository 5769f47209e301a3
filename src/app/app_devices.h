#pragma once
// Everything App touches outside the process, handed in by whoever runs it:
// the GUI shell builds the real devices (GLFW window, OpenGL, RtAudio,
// RtMidi, the platform's tracker runtimes); the headless runner builds a
// manual clock, fakes and an offline audio device. Every object must outlive
// the App.

#include <cstdint>
#include <functional>
#include <string>

#include "gaze/eyex_runtime.h"
#include "gaze/intelligaze_runtime.h"
#include "midi/note_output.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/folders.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/midi_ports.h"
#include "platform/osc_source.h"
#include "platform/window_host.h"
#include "ui/command.h"

namespace sorvane {

// What the headless runner writes into its report. Every method has an empty
// default; calls come on the main thread except noteSent, which comes from
// whichever thread played the note.
class AppEvents {
 public:
  virtual ~AppEvents() = default;
  virtual void commandHandled(int64_t /*tMs*/, const Command& /*command*/) {}
  virtual void buttonFired(int64_t /*tMs*/, const std::string& /*name*/) {}
  virtual void pageOpened(int64_t /*tMs*/, const std::string& /*name*/) {}
  virtual void noteSent(int64_t /*tMs*/, bool /*on*/, int /*channel*/, int /*note*/, int /*velocity*/,
                        NoteSource /*source*/) {}
};

struct AppDevices {
  Clock& clock;
  Graphics& graphics;
  WindowHost& window;
  AudioDevice& audio;
  MidiOutput& midiOut;
  MidiInput& midiIn;
  EyeXRuntime& eyeX;
  IntelliGazeRuntime& intelliGaze;
  OscSource& osc;
  Log& log;
  AppEvents* events = nullptr;  // may be null
};

struct AppOptions {
  Folders folders;
  StartFlags flags;
  // True: MyThread runs on its own thread (the GUI program). False: whoever
  // runs the App calls runInitialLoad() and runPass() itself.
  bool threaded = true;
  // The parameter file; empty: "SorvaneSettings.dat" in the user folder.
  std::string settingsFile;
  // The user's instrument by catalog name; empty: the first entry.
  std::string instrument;
  // Seconds since the epoch, for the date of a scored run; empty: the system clock.
  std::function<long long()> wallClock;
};

}  // namespace sorvane
