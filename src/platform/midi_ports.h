#pragma once
// MIDI ports as the program sees them: a list of named output ports of which
// one is open at a time, and a list of input ports delivering raw messages to
// a callback. The RtMidi back-end lives in platform/devices/rtmidi_ports.h;
// tests use fakes. No RtMidi types appear here, so the core stays headless.
//
// Output methods are called from the main thread and the background thread;
// implementations serialise sends themselves. The input callback runs on the
// back-end's receiving thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {

class MidiOutput {
 public:
  virtual ~MidiOutput() = default;
  // False when the back-end could not start at all (then nothing is listed).
  virtual bool enabled() const { return true; }
  virtual int portCount() const = 0;                 // [main]
  virtual std::string portName(int index) const = 0; // [main]
  // Closes the open port first. False when the port cannot be opened.
  virtual bool openPort(int index) = 0;               // [main]
  virtual void closePort() = 0;                       // [main]
  virtual bool isOpen() const = 0;                    // [any]
  // Sends one complete message; dropped when no port is open.  [any]
  virtual void send(const uint8_t* bytes, size_t count) = 0;

  // Channels are 1..16, as musicians count them.
  void sendNoteOn(int channel, int note, int velocity) { send3(0x90, channel, note, velocity); }
  void sendNoteOff(int channel, int note, int velocity = 0) { send3(0x80, channel, note, velocity); }
  void sendControlChange(int channel, int controller, int value) { send3(0xB0, channel, controller, value); }
  // Channel pressure.
  void sendAftertouch(int channel, int value) {
    const uint8_t msg[2] = {static_cast<uint8_t>(0xD0 | ((channel - 1) & 0x0F)), static_cast<uint8_t>(value & 0x7F)};
    send(msg, 2);
  }

 private:
  void send3(int status, int channel, int a, int b) {
    const uint8_t msg[3] = {static_cast<uint8_t>(status | ((channel - 1) & 0x0F)), static_cast<uint8_t>(a & 0x7F),
                            static_cast<uint8_t>(b & 0x7F)};
    send(msg, 3);
  }
};

class MidiInput {
 public:
  using Callback = std::function<void(const std::vector<uint8_t>& message)>;
  virtual ~MidiInput() = default;
  virtual bool enabled() const { return true; }
  virtual int portCount() const = 0;                 // [main]
  virtual std::string portName(int index) const = 0; // [main]
  // Opens port `index` and delivers every message to `callback` on the
  // back-end's thread. False when it cannot be opened.  [main]
  virtual bool openPort(int index, Callback callback) = 0;
  virtual void closePort() = 0;                       // [main]
};

}  // namespace sorvane
