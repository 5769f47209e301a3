#include "platform/devices/rtmidi_ports.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

namespace sorvane {

namespace {

// RtMidi's JACK back-end constructs without a server and only fails later;
// ask JACK directly (without starting a server) whether one runs.
bool jackServerRuns() {
  jack_status_t status;
  jack_client_t* probe = jack_client_open("sorvane-probe", JackNoStartServer, &status);
  if (!probe) return false;
  jack_client_close(probe);
  return true;
}

// Constructs T on the default API, else on JACK; null when neither works.
template <typename T>
std::unique_ptr<T> makeBackEnd(const char* client, const char* what, const MidiLog& log) {
  try {
    return std::make_unique<T>(RtMidi::UNSPECIFIED, client);
  } catch (const RtMidiError&) {
  }
  if (jackServerRuns()) {
    try {
      return std::make_unique<T>(RtMidi::UNIX_JACK, client);
    } catch (const RtMidiError&) {
    }
  }
  if (log) log(std::string("MIDI ") + what + " disabled: neither the ALSA sequencer nor a JACK server is available");
  return nullptr;
}

}  // namespace

RtMidiOutputPorts::RtMidiOutputPorts(const MidiLog& log)
    : log_(log), out_(makeBackEnd<RtMidiOut>("Sorvane", "output", log)) {}

RtMidiOutputPorts::~RtMidiOutputPorts() { closePort(); }

int RtMidiOutputPorts::portCount() const {
  if (!out_) return 0;
  try {
    return 1 + static_cast<int>(out_->getPortCount());
  } catch (const RtMidiError&) {
    return 1;
  }
}

std::string RtMidiOutputPorts::portName(int index) const {
  if (!out_ || index < 0) return std::string();
  if (index == 0) return kVirtualPortName;
  try {
    return out_->getPortName(static_cast<unsigned>(index - 1));
  } catch (const RtMidiError&) {
    return std::string();
  }
}

bool RtMidiOutputPorts::openPort(int index) {
  if (!out_) return false;
  closePort();
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    if (index == 0) {
      out_->openVirtualPort(kVirtualPortName);
    } else {
      out_->openPort(static_cast<unsigned>(index - 1), "Sorvane Out");
    }
    open_ = true;
  } catch (const RtMidiError& e) {
    if (log_) log_("MIDI output port " + std::to_string(index) + " could not be opened: " + e.getMessage());
    open_ = false;
  }
  return open_;
}

void RtMidiOutputPorts::closePort() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (out_ && open_) out_->closePort();
  open_ = false;
}

bool RtMidiOutputPorts::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void RtMidiOutputPorts::send(const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!out_ || !open_) return;
  try {
    out_->sendMessage(bytes, count);
  } catch (const RtMidiError&) {
    // A vanished peer loses the message; the next one may get through again.
  }
}

RtMidiInputPorts::RtMidiInputPorts(const MidiLog& log)
    : log_(log), in_(makeBackEnd<RtMidiIn>("Sorvane In", "input", log)) {}

RtMidiInputPorts::~RtMidiInputPorts() { closePort(); }

int RtMidiInputPorts::portCount() const {
  if (!in_) return 0;
  try {
    return static_cast<int>(in_->getPortCount());
  } catch (const RtMidiError&) {
    return 0;
  }
}

std::string RtMidiInputPorts::portName(int index) const {
  if (!in_ || index < 0) return std::string();
  try {
    return in_->getPortName(static_cast<unsigned>(index));
  } catch (const RtMidiError&) {
    return std::string();
  }
}

void RtMidiInputPorts::onMessage(double, std::vector<unsigned char>* message, void* self) {
  auto* ports = static_cast<RtMidiInputPorts*>(self);
  std::lock_guard<std::mutex> lock(ports->callbackMutex_);
  if (message && ports->callback_) ports->callback_(*message);
}

bool RtMidiInputPorts::openPort(int index, Callback callback) {
  if (!in_) return false;
  closePort();
  {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callback_ = std::move(callback);
  }
  try {
    in_->setCallback(&RtMidiInputPorts::onMessage, this);
    hasCallback_ = true;
    in_->openPort(static_cast<unsigned>(index), "Sorvane In");
    return true;
  } catch (const RtMidiError& e) {
    if (log_) log_("MIDI input port " + std::to_string(index) + " could not be opened: " + e.getMessage());
    return false;
  }
}

void RtMidiInputPorts::closePort() {
  if (!in_) return;
  try {
    if (in_->isPortOpen()) in_->closePort();
    if (hasCallback_) in_->cancelCallback();
    hasCallback_ = false;
  } catch (const RtMidiError&) {
  }
  // A message already on its way may still reach onMessage: it finds no callback.
  std::lock_guard<std::mutex> lock(callbackMutex_);
  callback_ = nullptr;
}

}  // namespace sorvane
