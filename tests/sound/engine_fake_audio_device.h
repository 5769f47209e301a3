#pragma once
// A scripted AudioDevice: fixed device lists per interface, records every
// open and close, and can refuse to open.

#include <map>
#include <string>
#include <vector>

#include "platform/audio_device.h"

namespace sorvane::testing {

class FakeAudioDevice : public AudioDevice {
 public:
  std::vector<AudioDeviceInfo> listDevices(AudioApi api) override { return devices[api]; }
  bool open(const AudioStreamConfig& config, AudioRenderer* r, std::string* error) override {
    close();
    opens.push_back(config);
    if (refuse) {
      if (error) *error = "device busy";
      return false;
    }
    renderer = r;
    open_ = true;
    return true;
  }
  void close() override {
    if (open_) ++closes;
    open_ = false;
  }
  bool isOpen() const override { return open_; }
  int bufferFrames() const override { return opens.empty() ? 0 : opens.back().bufferFrames; }

  std::map<AudioApi, std::vector<AudioDeviceInfo>> devices;
  std::vector<AudioStreamConfig> opens;
  AudioRenderer* renderer = nullptr;
  int closes = 0;
  bool refuse = false;

 private:
  bool open_ = false;
};

}  // namespace sorvane::testing
