#pragma once
// Choosing the MIDI ports at start-up, re-choosing the output from the port
// menu, and the MIDI input's one message (controller 112 starts playback).
//
// Setup and re-selection run on the main thread. handleMidiInput() runs on
// the MIDI input thread and only sets the play request flag.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/midi_ports.h"

namespace sorvane {

using LogLine = std::function<void(const std::string&)>;

// The MIDI port menu: one entry per output port, in port order.
struct MidiPortMenu {
  std::vector<std::string> entries;
  int selected = -1;  // -1: no port could be opened
};

// Opens the last output port whose name contains "sorvane" (any case), else
// port 0, and builds the menu.
MidiPortMenu connectMidiOutput(MidiOutput& out, const LogLine& log);

// Opens the last input port whose name contains "focusrite" (any case) with
// `callback` as listener; false when there is none.
bool connectMidiInput(MidiInput& in, MidiInput::Callback callback, const LogLine& log);

// The menu selection changed: in MIDI OUT mode the output moves to that port.
void reselectMidiOutput(MidiOutput& out, MidiPortMenu& menu, int index, bool midiOutMode);

// Control change 112 with a value above 0, on any channel, is a request to
// switch "Stop/Play" on: true (and logged) for it; every other message is
// ignored. The caller queues the request for the main thread.  [MIDI input]
bool handleMidiInput(const std::vector<uint8_t>& message, const LogLine& log);

}  // namespace sorvane
