/*
 * Lists JACK clients that own audio ports as devices and runs one JACK client that plays an
 * interleaved render block into one output port per channel. listDevices uses a short-lived probe
 * client; open builds the real client, checks the device, its port count and the sample rate,
 * registers ports, sets the callbacks, activates, and then connects port c to the device's c-th
 * playback port. process renders into block_ through the shared stats and deinterleaves into each
 * port buffer, while xrun counts underflows. close releases the client and clears the pointers the
 * callbacks read.
 */
#include "platform/devices/jack_output.h"

#include <algorithm>
#include <cstring>

namespace sorvane {
namespace {

// JACK's largest period; the render block is sized for it once, at open.
constexpr size_t kMaxFrames = 8192;

struct JackDevice {
  std::string name;
  std::vector<std::string> playbackPorts;  // its audio input ports, which we play into
};

// The clients owning audio ports, in the order the server lists the ports.
std::vector<JackDevice> devicesOf(jack_client_t* client) {
  std::vector<JackDevice> devices;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0);
  if (!ports) return devices;
  for (size_t i = 0; ports[i]; ++i) {
    const std::string port = ports[i];
    // The part before the first colon is the client name, so "system:playback_1" groups under
    // "system".
    const std::string name = port.substr(0, port.find(':'));
    auto it = std::find_if(devices.begin(), devices.end(),
                           [&](const JackDevice& d) { return d.name == name; });
    // A client is recorded even when it has no input ports, so a device can list zero channels;
    // indices agree between listing and opening only while the server's ports stay the same.
    if (it == devices.end()) it = devices.insert(devices.end(), JackDevice{name, {}});
    jack_port_t* p = jack_port_by_name(client, ports[i]);
    // Only input ports can take our output; the client's own output ports are ignored.
    if (p && (jack_port_flags(p) & JackPortIsInput)) it->playbackPorts.push_back(port);
  }
  jack_free(ports);
  return devices;
}

}  // namespace

std::vector<AudioDeviceInfo> JackOutput::listDevices() {
  std::vector<AudioDeviceInfo> list;
  jack_status_t status;
  // JackNoStartServer keeps the probe from launching a server; with no server running the list
  // stays empty.
  jack_client_t* probe = jack_client_open("sorvane-probe", JackNoStartServer, &status);
  if (!probe) return list;
  const std::vector<JackDevice> devices = devicesOf(probe);
  jack_client_close(probe);
  for (size_t i = 0; i < devices.size(); ++i)
    list.push_back({static_cast<unsigned>(i), devices[i].name,
                    static_cast<unsigned>(devices[i].playbackPorts.size()), i == 0});
  return list;
}

bool JackOutput::open(const AudioStreamConfig& config, AudioStreamStats* stats, int* bufferFrames,
                      std::string* error) {
  close();
  auto fail = [&](jack_client_t* client, const std::string& why) {
    if (client) jack_client_close(client);
    if (error) *error = why;
    return false;
  };
  jack_status_t status;
  jack_client_t* client = jack_client_open("Sorvane", JackNoStartServer, &status);
  if (!client) return fail(nullptr, "no JACK server is running");

  const std::vector<JackDevice> devices = devicesOf(client);
  if (config.deviceId >= devices.size())
    return fail(client, "JACK device " + std::to_string(config.deviceId) + " is gone");
  const JackDevice& device = devices[config.deviceId];
  // A request of zero or fewer channels is treated as one.
  const size_t channels = static_cast<size_t>(std::max(config.channels, 1));
  if (device.playbackPorts.size() < channels)
    return fail(client, "JACK device \"" + device.name + "\" has " +
                            std::to_string(device.playbackPorts.size()) + " playback ports, " +
                            std::to_string(channels) + " are needed");
  const jack_nframes_t rate = jack_get_sample_rate(client);
  // A mismatch fails, since blocks rendered at the configured rate would be played at the server's
  // rate.
  if (rate != static_cast<jack_nframes_t>(config.sampleRate))
    return fail(client, "the JACK server runs at " + std::to_string(rate) + " Hz, not " +
                            std::to_string(config.sampleRate) + " Hz");

  ports_.clear();
  for (size_t c = 0; c < channels; ++c) {
    const std::string name = "outport " + std::to_string(c);
    jack_port_t* port = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!port) {
      // Ports already registered belong to the client that fail() closes.
      ports_.clear();
      return fail(client, "cannot register the JACK port \"" + name + "\"");
    }
    ports_.push_back(port);
  }
  // Sized once for the largest period, so process never allocates.
  block_.assign(kMaxFrames * channels, 0.0f);
  const jack_nframes_t frames = jack_get_buffer_size(client);
  stats->channels = static_cast<int>(channels);
  // One period in nanoseconds: 512 frames at 48000 Hz gives 10666666 ns.
  stats->blockNanos = int64_t{1000000000} * frames / rate;
  stats_ = stats;
  // Callbacks, ports, block and stats are all in place before activation, so the first process
  // call finds them ready.
  jack_set_process_callback(client, &JackOutput::process, this);
  jack_set_xrun_callback(client, &JackOutput::xrun, this);
  client_ = client;
  if (jack_activate(client) != 0) {
    // close() releases the client and clears the state the callbacks read.
    close();
    if (error) *error = "cannot activate the JACK client";
    return false;
  }
  // Connections need an active client; channel c goes to the device's c-th playback port.
  for (size_t c = 0; c < channels; ++c) {
    if (jack_connect(client, jack_port_name(ports_[c]), device.playbackPorts[c].c_str()) != 0) {
      close();
      if (error) *error = "cannot connect to \"" + device.playbackPorts[c] + "\"";
      return false;
    }
  }
  if (bufferFrames) *bufferFrames = static_cast<int>(frames);
  return true;
}

void JackOutput::close() {
  if (!client_) return;
  // Also after the server's death: libjack then wants the client released
  // by its owner, outside any of its handlers.
  jack_client_close(client_);
  client_ = nullptr;
  ports_.clear();
  stats_ = nullptr;
}

int JackOutput::process(jack_nframes_t frames, void* arg) noexcept {
  auto* self = static_cast<JackOutput*>(arg);
  // ports_ has one entry per channel, matching the channel count given to the stats in open.
  const size_t channels = self->ports_.size();
  // A period larger than the block plays silence instead of overflowing: 16384 frames in stereo
  // need 32768 floats, but block_ holds 16384.
  const bool fits = frames * channels <= self->block_.size();
  const float* block = self->block_.data();
  if (fits) renderCounted(*self->stats_, self->block_.data(), frames);
  for (size_t c = 0; c < channels; ++c) {
    auto* out = static_cast<float*>(jack_port_get_buffer(self->ports_[c], frames));
    if (!fits) {
      std::memset(out, 0, sizeof(float) * frames);
      continue;
    }
    // Frame i of channel c sits at i*channels+c, so with two channels channel 1 reads indices 1,
    // 3, 5 and so on.
    for (jack_nframes_t i = 0; i < frames; ++i) out[i] = block[i * channels + c];
  }
  return 0;
}

int JackOutput::xrun(void* arg) noexcept {
  // Counts into the stats of the open stream, shared with the render counters.
  static_cast<JackOutput*>(arg)->stats_->underflows.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

}  // namespace sorvane
