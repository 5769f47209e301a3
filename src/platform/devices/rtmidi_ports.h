#pragma once
// MIDI ports over RtMidi. The output lists a virtual port named "Sorvane" as
// port 0 on Linux, so that programs can connect to us by name and the "open
// port 0" fallback opens it; the system's ports follow from index 1.
//
// RtMidi's default API is the ALSA sequencer, which throws where
// /dev/snd/seq is missing; the JACK API is tried next, and with neither the
// ports run disabled (no ports, nothing sent) after one log line.
//
// On JACK each RtMidi client brings a real-time thread that the server wakes
// every cycle, so a client exists only while a port of its own is open
// ("Sorvane MIDI Out" or "Sorvane MIDI In"; the name "Sorvane" stays the
// audio client's). Ports are listed through a short-lived client that is
// never activated.
//
// Owned by the application object. Sends may come from the main and the
// background thread; they are serialised by a mutex. The input callback runs
// on RtMidi's receiving thread, under a mutex that openPort and closePort take
// to swap it: once closePort returns, the callback is no longer called.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi_ports.h"

class RtMidiOut;
class RtMidiIn;

namespace sorvane {

using MidiLog = std::function<void(const std::string&)>;
enum class MidiApi { none, alsa, jack };

class RtMidiOutputPorts final : public MidiOutput {
 public:
  explicit RtMidiOutputPorts(const MidiLog& log);
  ~RtMidiOutputPorts() override;

  bool enabled() const override { return api_ != MidiApi::none; }
  int portCount() const override;
  std::string portName(int index) const override;
  bool openPort(int index) override;
  void closePort() override;
  bool isOpen() const override;
  void send(const uint8_t* bytes, size_t count) override;

  static constexpr const char* kVirtualPortName = "Sorvane";
  static constexpr const char* kJackClientName = "Sorvane MIDI Out";

 private:
  MidiLog log_;
  MidiApi api_ = MidiApi::none;
  mutable std::mutex mutex_;
  std::unique_ptr<RtMidiOut> out_;             // ALSA: always; JACK: while a port is open
  mutable std::vector<std::string> jackPorts_;  // JACK: the last listing
  bool open_ = false;
};

class RtMidiInputPorts final : public MidiInput {
 public:
  explicit RtMidiInputPorts(const MidiLog& log);
  ~RtMidiInputPorts() override;

  bool enabled() const override { return api_ != MidiApi::none; }

  static constexpr const char* kJackClientName = "Sorvane MIDI In";
  int portCount() const override;
  std::string portName(int index) const override;
  bool openPort(int index, Callback callback) override;
  void closePort() override;

 private:
  static void onMessage(double, std::vector<unsigned char>* message, void* self);

  MidiLog log_;
  MidiApi api_ = MidiApi::none;
  mutable std::vector<std::string> jackPorts_;  // JACK: the last listing  [main]
  // Declared before in_: they exist before RtMidi's receiving thread starts
  // and outlive it (in_'s destructor closes the client and ends the thread).
  std::mutex callbackMutex_;
  Callback callback_;  // guarded by callbackMutex_
  std::unique_ptr<RtMidiIn> in_;  // ALSA: always; JACK: while a port is open
  bool hasCallback_ = false;
};

}  // namespace sorvane
