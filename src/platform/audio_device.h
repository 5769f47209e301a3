#pragma once
// The audio output device seam: list the output devices of a driver interface,
// open one stream with a render callback, close it. The real back-end is RtAudio
// and JACK (src/platform/devices/rtaudio_device.h); tests use a fake that calls the
// renderer by hand. Core code talks only to this interface.
//
// Threads: every method is [main] (or whichever single thread owns the device);
// the renderer is called on the device's own audio thread.

#include <string>
#include <vector>

namespace sorvane {

// The two driver interfaces the program offers. "WASAPI" on this platform is
// the desktop's default interface (PulseAudio, else ALSA); "ASIO" is JACK.
enum class AudioApi { Default, Jack };

struct AudioDeviceInfo {
  unsigned id = 0;  // back-end device id, passed back to open()
  std::string name;
  unsigned outputChannels = 0;
  bool isDefaultOutput = false;
};

struct AudioStreamConfig {
  AudioApi api = AudioApi::Default;
  unsigned deviceId = 0;
  int sampleRate = 48000;
  int channels = 2;
  int bufferFrames = 512;
  int numberOfBuffers = 4;
};

// Fills one interleaved block of `frames` frames of `channels` floats. The
// block arrives zeroed. Called on the audio thread; must not block or allocate.
class AudioRenderer {
 public:
  virtual ~AudioRenderer() = default;
  virtual void audioOut(float* interleaved, int frames, int channels) noexcept = 0;  // [audio]
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Devices of one driver interface in the back-end's order; empty when the
  // interface has none or is not available.
  virtual std::vector<AudioDeviceInfo> listDevices(AudioApi api) = 0;
  // Closes any open stream, then opens and starts a new one that calls
  // `renderer` (which must outlive the stream). False with a message on failure.
  virtual bool open(const AudioStreamConfig& config, AudioRenderer* renderer,
                    std::string* error) = 0;
  // Stops and closes the stream; safe to call at any time, also after the
  // server behind the stream went away.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Frames per callback the device granted (may differ from the request).
  virtual int bufferFrames() const = 0;
};

}  // namespace sorvane
