#pragma once
// The JACK ("ASIO") output stream: a JACK client of our own with one output
// port per channel ("outport 0", "outport 1"), connected to the chosen device's
// playback ports. Devices are JACK clients with audio input ports, in the
// order the server lists their ports; the first is the default.
//
// A client of our own rather than RtAudio's, because of how the server's
// death is handled: RtAudio closes its client from a thread it starts inside
// libjack's shutdown notification, and libjack cancels that notification
// thread while it is still in the handler, which deadlocks or aborts the
// program. Here nothing runs in that notification, and close() releases the
// client on the owner's thread, as libjack asks.
//
// Threads: [main] (the owner) for every method; process() runs on JACK's
// process thread, xrun() on its notification thread.

#include <jack/jack.h>

#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/devices/audio_stream_stats.h"

namespace sorvane {

class JackOutput {
 public:
  JackOutput() = default;
  ~JackOutput() { close(); }
  JackOutput(const JackOutput&) = delete;
  JackOutput& operator=(const JackOutput&) = delete;

  // The server's devices; empty when no server runs.
  static std::vector<AudioDeviceInfo> listDevices();

  // Opens a client named "Sorvane", registers config.channels ports and
  // connects them to device config.deviceId. The server decides the block
  // size (returned in `bufferFrames`); its rate must be config.sampleRate,
  // since the engine renders at that rate. `stats` must outlive the stream.
  bool open(const AudioStreamConfig& config, AudioStreamStats* stats, int* bufferFrames,
            std::string* error);
  // Closes the client; no callback runs after it returns. Also right after the
  // server has died.
  void close();
  bool isOpen() const { return client_ != nullptr; }

 private:
  static int process(jack_nframes_t frames, void* self) noexcept;
  static int xrun(void* self) noexcept;

  jack_client_t* client_ = nullptr;
  std::vector<jack_port_t*> ports_;
  std::vector<float> block_;  // the interleaved render block, sized for the largest JACK period
  AudioStreamStats* stats_ = nullptr;
};

}  // namespace sorvane
