/*
 * Keeps the output-device menu and (re)opens the stream. listInto fills devices_ and labels_ in
 * step from the current interface. rebuildDeviceMenuAndStart picks the default entry, or falls
 * back to the first one. start closes any open stream and opens the selected device with the
 * current buffer size.
 */
#include "sound/audio_output.h"

#include <algorithm>
#include <cstdio>

namespace sorvane {

AudioOutput::AudioOutput(AudioDevice& device, AudioRenderer& renderer, LogSink log)
    : device_(device), renderer_(renderer), log_(std::move(log)) {
  if (!log_) log_ = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
}

AudioOutput::~AudioOutput() { stop(); }

void AudioOutput::stop() { device_.close(); }

void AudioOutput::listInto(AudioApi api) {
  devices_.clear();
  labels_.clear();
  for (AudioDeviceInfo& d : device_.listDevices(api)) {
    // Devices without outputs are skipped so labels_ and devices_ keep the same indices.
    if (d.outputChannels == 0) continue;
    labels_.push_back(d.isDefaultOutput ? d.name + ":default" : d.name);
    devices_.push_back(std::move(d));
  }
}

void AudioOutput::rebuildDeviceMenuAndStart() {
  stop();
  selected_ = -1;
  listInto(asio_ ? AudioApi::Jack : AudioApi::Default);
  // JACK with no output devices switches the toggle off and lists the default interface.
  if (labels_.empty() && asio_) {
    asio_ = false;
    listInto(AudioApi::Default);
  }
  // The last default entry wins, as a menu that selects each default in turn would.
  for (size_t i = 0; i < devices_.size(); ++i)
    if (devices_[i].isDefaultOutput) selected_ = static_cast<int>(i);
  if (selected_ < 0 && !devices_.empty()) selected_ = 0;
  start();
}

void AudioOutput::chooseDevice(int menuIndex) {
  if (menuIndex < 0 || menuIndex >= static_cast<int>(devices_.size())) return;
  stop();
  selected_ = menuIndex;
  start();
}

void AudioOutput::setBufferSize(int frames) {
  // Only an open stream is reopened; a closed one takes the new size at the next start.
  bufferSize_ = std::clamp(frames, 16, 1024);
  if (device_.isOpen()) start();
}

void AudioOutput::start() {
  stop();
  if (selected_ < 0) {
    log_("No audio output device found: running without sound.");
    return;
  }
  const AudioDeviceInfo& d = devices_[static_cast<size_t>(selected_)];
  AudioStreamConfig config;
  config.api = asio_ ? AudioApi::Jack : AudioApi::Default;
  config.deviceId = d.id;
  config.bufferFrames = bufferSize_;
  std::string error;
  // A failed open is only logged; the stream stays closed and the program runs silent.
  if (!device_.open(config, &renderer_, &error))
    log_("Cannot open audio output \"" + d.name + "\": " + error + ": running without sound.");
}

}  // namespace sorvane
