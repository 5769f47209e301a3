#pragma once
// The program's AudioDevice. AudioApi::Default is RtAudio on PulseAudio, else
// ALSA; Jack is a JACK client of our own (jack_output.h says why). Every
// RtAudio call is wrapped so that an RtAudioError never leaves this class.
// Threads: [main] for every method; the renderer runs on RtAudio's or JACK's
// audio thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio_device.h"
#include "platform/devices/audio_stream_stats.h"
#include "platform/devices/jack_output.h"

class RtAudio;

namespace sorvane {

class RtAudioDevice final : public AudioDevice {
 public:
  RtAudioDevice();
  ~RtAudioDevice() override;
  RtAudioDevice(const RtAudioDevice&) = delete;
  RtAudioDevice& operator=(const RtAudioDevice&) = delete;

  std::vector<AudioDeviceInfo> listDevices(AudioApi api) override;
  bool open(const AudioStreamConfig& config, AudioRenderer* renderer,
            std::string* error) override;
  void close() override;
  bool isOpen() const override;
  int bufferFrames() const override { return bufferFrames_; }

  // One log line on the callbacks so far: how many, how many rendered later
  // than their block lasts, the underflows the back-end reported and the
  // longest render. Read outside the callback, which only counts.  [main]
  std::string callbackReport() const;

 private:
  // The desktop's RtAudio, created on first use (nullptr when no interface
  // can be created at all).
  RtAudio* desktop();

  std::unique_ptr<RtAudio> desktop_;
  bool desktopTried_ = false;
  bool desktopOpen_ = false;
  JackOutput jack_;
  AudioStreamStats stats_;  // handed to either stream; lives as long as this device
  int bufferFrames_ = 0;
};

}  // namespace sorvane
