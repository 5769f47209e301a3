/*
 * Chooses and opens MIDI ports by name. Each chooser first logs every port with its index, then
 * tries every matching port in order, so the last one that opens stays selected. The output falls
 * back to port 0, while the input has no fallback. Re-selection and the controller 112 check are
 * small standalone helpers.
 */
#include "midi/midi_port_setup.h"

#include <algorithm>
#include <cctype>

namespace sorvane {

namespace {

// `name` is taken by value and lowered, so `word` must already be lowercase: "Sorvane Port"
// matches "sorvane".
bool nameContains(std::string name, const char* word) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.find(word) != std::string::npos;
}

void listPorts(const char* kind, int count, const std::function<std::string(int)>& name, const LogLine& log) {
  log(std::string(kind) + " ports: " + std::to_string(count));
  for (int i = 0; i < count; ++i) log("  " + std::to_string(i) + ": " + name(i));
}

}  // namespace

MidiPortMenu connectMidiOutput(MidiOutput& out, const LogLine& log) {
  MidiPortMenu menu;
  const int count = out.portCount();
  listPorts("MIDI output", count, [&](int i) { return out.portName(i); }, log);
  for (int i = 0; i < count; ++i) {
    const std::string name = out.portName(i);
    // Every port enters the menu, so a menu index equals a port index.
    menu.entries.push_back(name);
    if (nameContains(name, "sorvane") && out.openPort(i)) {
      log("Connected midi out to " + name);
      menu.selected = i;
    }
  }
  if (menu.selected >= 0) return menu;
  // With no ports the menu is empty and selected stays -1.
  if (count == 0) {
    log("Sorvane midi port not found! There is no MIDI output port: notes sent in MIDI OUT mode are lost");
    return menu;
  }
  if (out.openPort(0)) {
    log("Sorvane midi port not found! Connected to " + menu.entries[0]);
    menu.selected = 0;
  } else {
    // If port 0 fails to open, selected stays -1.
    log("Sorvane midi port not found! Could not open " + menu.entries[0]);
  }
  return menu;
}

bool connectMidiInput(MidiInput& in, MidiInput::Callback callback, const LogLine& log) {
  const int count = in.portCount();
  listPorts("MIDI input", count, [&](int i) { return in.portName(i); }, log);
  bool connected = false;
  for (int i = 0; i < count; ++i) {
    const std::string name = in.portName(i);
    if (nameContains(name, "focusrite") && in.openPort(i, callback)) {
      log("Connected midi in to " + name);
      connected = true;
    }
  }
  return connected;
}

void reselectMidiOutput(MidiOutput& out, MidiPortMenu& menu, int index, bool midiOutMode) {
  // Does nothing outside MIDI OUT mode, for the current port or for an index outside the menu. A
  // failed open leaves -1.
  if (!midiOutMode || index == menu.selected || index < 0 || index >= static_cast<int>(menu.entries.size())) return;
  out.closePort();
  menu.selected = out.openPort(index) ? index : -1;
}

bool handleMidiInput(const std::vector<uint8_t>& message, const LogLine& log) {
  // Status 0xB0..0xBF is a control change on any channel. Messages shorter than 3 bytes are
  // rejected before indexing, and an empty `log` is allowed.
  if (message.size() < 3 || (message[0] & 0xF0) != 0xB0 || message[1] != 112 || message[2] == 0) return false;
  if (log) log("Received CC 112 - Playing Sorvane!");
  return true;
}

}  // namespace sorvane
