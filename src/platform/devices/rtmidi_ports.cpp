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

// The JACK MIDI ports with `flags` (JackPortIsInput: where we can send;
// JackPortIsOutput: what we can hear), through a client that lives only for
// the listing: it is never activated, so it runs no real-time thread and
// leaves the graph when the list is read.
std::vector<std::string> listJackMidiPorts(unsigned long flags) {
  std::vector<std::string> names;
  jack_status_t status;
  jack_client_t* probe = jack_client_open("sorvane-list", JackNoStartServer, &status);
  if (!probe) return names;
  if (const char** ports = jack_get_ports(probe, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
    for (const char** p = ports; *p; ++p) names.emplace_back(*p);
    jack_free(ports);
  }
  jack_client_close(probe);
  return names;
}

// Which API the ports use: the default (the ALSA sequencer) when it can be
// constructed, else JACK when a server runs, else none.
template <typename T>
MidiApi chooseApi(const char* alsaClient, const char* what, const MidiLog& log, std::unique_ptr<T>* alsa) {
  try {
    *alsa = std::make_unique<T>(RtMidi::UNSPECIFIED, alsaClient);
    return MidiApi::alsa;
  } catch (const RtMidiError&) {
  }
  if (jackServerRuns()) return MidiApi::jack;
  if (log) log(std::string("MIDI ") + what + " disabled: neither the ALSA sequencer nor a JACK server is available");
  return MidiApi::none;
}

// A JACK client of RtMidi's, made when a port opens.
template <typename T>
std::unique_ptr<T> makeJackClient(const char* client) {
  try {
    return std::make_unique<T>(RtMidi::UNIX_JACK, client);
  } catch (const RtMidiError&) {
    return nullptr;
  }
}

// The index of `name` in RtMidi's own list, or -1.
template <typename T>
int rtMidiIndexOf(T& midi, const std::string& name) {
  try {
    const unsigned n = midi.getPortCount();
    for (unsigned i = 0; i < n; ++i)
      if (midi.getPortName(i) == name) return static_cast<int>(i);
  } catch (const RtMidiError&) {
  }
  return -1;
}

}  // namespace

RtMidiOutputPorts::RtMidiOutputPorts(const MidiLog& log) : log_(log) {
  api_ = chooseApi<RtMidiOut>("Sorvane", "output", log, &out_);
}

RtMidiOutputPorts::~RtMidiOutputPorts() { closePort(); }

int RtMidiOutputPorts::portCount() const {
  if (api_ == MidiApi::jack) {
    std::lock_guard<std::mutex> lock(mutex_);
    jackPorts_ = listJackMidiPorts(JackPortIsInput);
    return 1 + static_cast<int>(jackPorts_.size());
  }
  if (!out_) return 0;
  try {
    return 1 + static_cast<int>(out_->getPortCount());
  } catch (const RtMidiError&) {
    return 1;
  }
}

std::string RtMidiOutputPorts::portName(int index) const {
  if (api_ == MidiApi::none || index < 0) return std::string();
  if (index == 0) return kVirtualPortName;
  if (api_ == MidiApi::jack) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (jackPorts_.empty()) jackPorts_ = listJackMidiPorts(JackPortIsInput);
    return static_cast<size_t>(index - 1) < jackPorts_.size() ? jackPorts_[static_cast<size_t>(index - 1)]
                                                               : std::string();
  }
  try {
    return out_->getPortName(static_cast<unsigned>(index - 1));
  } catch (const RtMidiError&) {
    return std::string();
  }
}

bool RtMidiOutputPorts::openPort(int index) {
  if (api_ == MidiApi::none) return false;
  const std::string name = index > 0 ? portName(index) : std::string();
  closePort();
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    if (api_ == MidiApi::jack) {
      out_ = makeJackClient<RtMidiOut>(kJackClientName);
      if (!out_) throw RtMidiError("no JACK client", RtMidiError::DRIVER_ERROR);
    }
    if (index == 0) {
      out_->openVirtualPort(kVirtualPortName);
    } else {
      const int at = api_ == MidiApi::jack ? rtMidiIndexOf(*out_, name) : index - 1;
      if (at < 0) throw RtMidiError("no port named " + name, RtMidiError::INVALID_PARAMETER);
      out_->openPort(static_cast<unsigned>(at), "Sorvane Out");
    }
    open_ = true;
  } catch (const RtMidiError& e) {
    if (log_) log_("MIDI output port " + std::to_string(index) + " could not be opened: " + e.getMessage());
    open_ = false;
    if (api_ == MidiApi::jack) out_.reset();
  }
  return open_;
}

void RtMidiOutputPorts::closePort() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (out_ && open_) out_->closePort();
  open_ = false;
  // On JACK the client leaves the graph with its last port.
  if (api_ == MidiApi::jack) out_.reset();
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

RtMidiInputPorts::RtMidiInputPorts(const MidiLog& log) : log_(log) {
  api_ = chooseApi<RtMidiIn>("Sorvane In", "input", log, &in_);
}

RtMidiInputPorts::~RtMidiInputPorts() { closePort(); }

int RtMidiInputPorts::portCount() const {
  if (api_ == MidiApi::jack) {
    jackPorts_ = listJackMidiPorts(JackPortIsOutput);
    return static_cast<int>(jackPorts_.size());
  }
  if (!in_) return 0;
  try {
    return static_cast<int>(in_->getPortCount());
  } catch (const RtMidiError&) {
    return 0;
  }
}

std::string RtMidiInputPorts::portName(int index) const {
  if (api_ == MidiApi::none || index < 0) return std::string();
  if (api_ == MidiApi::jack) {
    if (jackPorts_.empty()) jackPorts_ = listJackMidiPorts(JackPortIsOutput);
    return static_cast<size_t>(index) < jackPorts_.size() ? jackPorts_[static_cast<size_t>(index)] : std::string();
  }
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
  if (api_ == MidiApi::none) return false;
  const std::string name = api_ == MidiApi::jack ? portName(index) : std::string();
  closePort();
  {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    callback_ = std::move(callback);
  }
  try {
    if (api_ == MidiApi::jack) {
      in_ = makeJackClient<RtMidiIn>(kJackClientName);
      if (!in_) throw RtMidiError("no JACK client", RtMidiError::DRIVER_ERROR);
    }
    const int at = api_ == MidiApi::jack ? rtMidiIndexOf(*in_, name) : index;
    if (at < 0) throw RtMidiError("no port named " + name, RtMidiError::INVALID_PARAMETER);
    in_->setCallback(&RtMidiInputPorts::onMessage, this);
    hasCallback_ = true;
    in_->openPort(static_cast<unsigned>(at), "Sorvane In");
    return true;
  } catch (const RtMidiError& e) {
    if (log_) log_("MIDI input port " + std::to_string(index) + " could not be opened: " + e.getMessage());
    if (api_ == MidiApi::jack) {
      in_.reset();
      hasCallback_ = false;
    }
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
  // On JACK the client leaves the graph with its port; its thread ends here.
  if (api_ == MidiApi::jack) in_.reset();
  // A message already on its way may still reach onMessage: it finds no callback.
  std::lock_guard<std::mutex> lock(callbackMutex_);
  callback_ = nullptr;
}

}  // namespace sorvane
