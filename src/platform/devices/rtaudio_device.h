#pragma once
// AudioDevice on RtAudio. AudioApi::Default is PulseAudio, else ALSA; Jack is
// JACK. Every RtAudio call is wrapped so that an RtAudioError never leaves this
// class, and stop/close are only called while the stream is running/open
// (stopping a stream whose JACK server died crashes otherwise).
// Threads: [main] for every method; the renderer runs on RtAudio's thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_device.h"

class RtAudio;

namespace sorvane {

class RtAudioDevice final : public AudioDevice {
 public:
  // Handed to the RtAudio callback; lives as long as the stream.
  struct StreamContext {
    AudioRenderer* renderer = nullptr;
    int channels = 2;
    int64_t blockNanos = 0;  // set before the stream starts: one block at the stream's rate
    // [audio] writes, [main] reads; totals over every stream of this device.
    std::atomic<uint64_t> callbacks{0};
    std::atomic<uint64_t> late{0};        // renders that took longer than their block
    std::atomic<uint64_t> underflows{0};  // blocks the back-end says came too late (xruns)
    std::atomic<int64_t> worstRenderNanos{0};
  };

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
  // The RtAudio object that serves `api`, created on first use (nullptr when
  // the interface cannot be created at all).
  RtAudio* backend(AudioApi api);
  // True when a stream RtAudio still calls running has had no callback for a
  // few periods: its JACK server is gone.
  bool callbacksStopped(int periodFrames);

  std::unique_ptr<RtAudio> jack_;
  std::unique_ptr<RtAudio> desktop_;
  bool desktopTried_ = false;
  RtAudio* streamOwner_ = nullptr;  // the back-end holding the open stream
  StreamContext context_;
  int bufferFrames_ = 0;
  int sampleRate_ = 48000;
};

}  // namespace sorvane
