#pragma once
// AudioOutput: the output stream's settings and the device menu. It lists
// the output devices of the current driver interface ("ASIO" = JACK, else the
// desktop default interface), labels the default one "<name>:default" and
// selects it, falls back from JACK to the default interface (switching the
// toggle off) when JACK has no device, and (re)opens the stream at 48,000 Hz,
// stereo, 4 buffers, with the chosen buffer size. With no device at all the
// program runs silent after one log line.
//
// The menu is plain data (labels and the selected index); the buttons that
// show it belong to the advanced page. Threads: [main] only.

#include <functional>
#include <string>
#include <vector>

#include "platform/audio_device.h"

namespace sorvane {

class AudioOutput {
 public:
  using LogSink = std::function<void(const std::string&)>;

  // `device` and `renderer` must outlive this object. `log` receives one line
  // per event worth logging (default: standard output).
  AudioOutput(AudioDevice& device, AudioRenderer& renderer, LogSink log = {});
  ~AudioOutput();

  // Called at setup and whenever the "ASIO;ON/OFF" toggle fires.
  void rebuildDeviceMenuAndStart();
  // A device-menu entry was chosen: reopen the stream on that device.
  void chooseDevice(int menuIndex);
  // The "bufferSize" stepper changed: reopen the stream with the new size.
  void setBufferSize(int frames);
  void setAsio(bool on) { asio_ = on; }
  void stop();

  bool asio() const { return asio_; }  // may be switched off by the JACK fallback
  int bufferSize() const { return bufferSize_; }
  const std::vector<std::string>& menuLabels() const { return labels_; }
  int selectedIndex() const { return selected_; }
  bool running() const { return device_.isOpen(); }

 private:
  void listInto(AudioApi api);
  void start();

  AudioDevice& device_;
  AudioRenderer& renderer_;
  LogSink log_;
  bool asio_ = false;
  int bufferSize_ = 512;
  std::vector<AudioDeviceInfo> devices_;  // aligned with labels_
  std::vector<std::string> labels_;
  int selected_ = -1;
};

}  // namespace sorvane
