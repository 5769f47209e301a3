#pragma once
// MIDI ports over RtMidi. The output lists a virtual port named "Sorvane" as
// port 0 on Linux, so that programs can connect to us by name and the "open
// port 0" fallback opens it; the system's ports follow from index 1.
//
// RtMidi's default API is the ALSA sequencer, which throws where
// /dev/snd/seq is missing; the JACK API is tried next, and with neither the
// ports run disabled (no ports, nothing sent) after one log line.
//
// Owned by the application object. Sends may come from the main and the
// background thread; they are serialised by a mutex. The input callback runs
// on RtMidi's receiving thread, under a mutex that openPort and closePort take
// to swap it: once closePort returns, the callback is no longer called.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/midi_ports.h"

class RtMidiOut;
class RtMidiIn;

namespace sorvane {

using MidiLog = std::function<void(const std::string&)>;

class RtMidiOutputPorts final : public MidiOutput {
 public:
  explicit RtMidiOutputPorts(const MidiLog& log);
  ~RtMidiOutputPorts() override;

  bool enabled() const override { return out_ != nullptr; }
  int portCount() const override;
  std::string portName(int index) const override;
  bool openPort(int index) override;
  void closePort() override;
  bool isOpen() const override;
  void send(const uint8_t* bytes, size_t count) override;

  static constexpr const char* kVirtualPortName = "Sorvane";

 private:
  MidiLog log_;
  std::unique_ptr<RtMidiOut> out_;
  mutable std::mutex mutex_;
  bool open_ = false;
};

class RtMidiInputPorts final : public MidiInput {
 public:
  explicit RtMidiInputPorts(const MidiLog& log);
  ~RtMidiInputPorts() override;

  bool enabled() const override { return in_ != nullptr; }
  int portCount() const override;
  std::string portName(int index) const override;
  bool openPort(int index, Callback callback) override;
  void closePort() override;

 private:
  static void onMessage(double, std::vector<unsigned char>* message, void* self);

  MidiLog log_;
  // Declared before in_: they exist before RtMidi's receiving thread starts
  // and outlive it (in_'s destructor closes the client and ends the thread).
  std::mutex callbackMutex_;
  Callback callback_;  // guarded by callbackMutex_
  std::unique_ptr<RtMidiIn> in_;
  bool hasCallback_ = false;
};

}  // namespace sorvane
