#pragma once
// AudioDevice on RtAudio. AudioApi::Default is PulseAudio, else ALSA; Jack is
// JACK. Every RtAudio call is wrapped so that an RtAudioError never leaves this
// class, and stop/close are only called while the stream is running/open
// (stopping a stream whose JACK server died crashes otherwise).
// Threads: [main] for every method; the renderer runs on RtAudio's thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_device.h"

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

 private:
  // The RtAudio object that serves `api`, created on first use (nullptr when
  // the interface cannot be created at all).
  RtAudio* backend(AudioApi api);

  std::unique_ptr<RtAudio> jack_;
  std::unique_ptr<RtAudio> desktop_;
  bool desktopTried_ = false;
  RtAudio* streamOwner_ = nullptr;  // the back-end holding the open stream
  // Handed to the RtAudio callback; lives as long as the stream.
  std::pair<AudioRenderer*, int> context_{nullptr, 2};
  int bufferFrames_ = 0;
};

}  // namespace sorvane
