/*
 * Implements the audio device on RtAudio for the desktop interface and hands the JACK interface to
 * JackOutput, with one AudioStreamStats shared by both paths. The desktop RtAudio is created
 * lazily, PulseAudio first and ALSA when PulseAudio shows no devices, and is then reused. open
 * closes any earlier stream, records the renderer, and either delegates to JackOutput or opens a
 * float32 RtAudio stream whose callback renders through the stats. RtAudio errors are swallowed or
 * turned into messages rather than passed on.
 */
#include "platform/devices/rtaudio_device.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cstdio>

namespace sorvane {
namespace {

// Above PulseAudio's own (5), below a JACK server's default (10).
constexpr int kCallbackPriority = 8;

// Installed as ALSA's process-wide error handler so library messages stay off stderr while
// probing.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

int renderTrampoline(void* out, void*, unsigned int frames, double, RtAudioStreamStatus status,
                     void* user) {
  auto* stats = static_cast<AudioStreamStats*>(user);
  renderCounted(*stats, static_cast<float*>(out), frames);
  // An underflow flagged by RtAudio is counted apart from renders that merely ran long.
  if (status & RTAUDIO_OUTPUT_UNDERFLOW) stats->underflows.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// Creates an RtAudio on `api`, or nullptr when the library refuses.
std::unique_ptr<RtAudio> makeRtAudio(RtAudio::Api api) {
  try {
    auto rt = std::make_unique<RtAudio>(api);
    // With warnings off, RtAudio's own messages stay out of stderr.
    rt->showWarnings(false);
    return rt;
  } catch (const RtAudioError&) {
    // A constructor that throws yields nullptr, which deviceCount treats as no devices.
    return nullptr;
  }
}

unsigned deviceCount(RtAudio* rt) {
  try {
    return rt ? rt->getDeviceCount() : 0;
  } catch (const RtAudioError&) {
    return 0;
  }
}

}  // namespace

RtAudioDevice::RtAudioDevice() { snd_lib_error_set_handler(&silentAlsaErrors); }

RtAudioDevice::~RtAudioDevice() { close(); }

RtAudio* RtAudioDevice::desktop() {
  // Tried only once; a null result stays null, so later calls report the interface missing without
  // retrying.
  if (!desktopTried_) {
    desktopTried_ = true;
    desktop_ = makeRtAudio(RtAudio::LINUX_PULSE);
    // PulseAudio that is unavailable or shows no devices falls back to ALSA.
    if (deviceCount(desktop_.get()) == 0) desktop_ = makeRtAudio(RtAudio::LINUX_ALSA);
  }
  return desktop_.get();
}

std::vector<AudioDeviceInfo> RtAudioDevice::listDevices(AudioApi api) {
  if (api == AudioApi::Jack) return JackOutput::listDevices();
  std::vector<AudioDeviceInfo> list;
  RtAudio* rt = desktop();
  unsigned n = deviceCount(rt);
  for (unsigned id = 0; id < n; ++id) {
    try {
      RtAudio::DeviceInfo info = rt->getDeviceInfo(id);
      // Devices that could not be probed are skipped, so the ids in the list can have gaps.
      if (!info.probed) continue;
      list.push_back({id, info.name, info.outputChannels, info.isDefaultOutput});
    } catch (const RtAudioError&) {
      // A device that cannot be probed is left out of the menu.
    }
  }
  return list;
}

bool RtAudioDevice::open(const AudioStreamConfig& config, AudioRenderer* renderer,
                         std::string* error) {
  close();
  // Set before either branch, since both back-ends render through stats_.
  stats_.renderer = renderer;
  if (config.api == AudioApi::Jack) return jack_.open(config, &stats_, &bufferFrames_, error);

  RtAudio* rt = desktop();
  if (!rt) {
    if (error) *error = "audio interface not available";
    return false;
  }
  RtAudio::StreamParameters out;
  out.deviceId = config.deviceId;
  out.nChannels = static_cast<unsigned>(config.channels);
  RtAudio::StreamOptions options;
  options.numberOfBuffers = static_cast<unsigned>(config.numberOfBuffers);
  options.streamName = "Sorvane";
  // Drawing on a software rasteriser can take both cores; the callback thread
  // asks for round-robin real-time scheduling so it is never starved. Without
  // the right to it RtAudio starts the thread normally (one stderr line).
  options.flags = RTAUDIO_SCHEDULE_REALTIME;
  options.priority = kCallbackPriority;
  unsigned frames = static_cast<unsigned>(config.bufferFrames);
  stats_.channels = config.channels;
  try {
    rt->openStream(&out, nullptr, RTAUDIO_FLOAT32, static_cast<unsigned>(config.sampleRate),
                   &frames, &renderTrampoline, &stats_, &options);
    // Set right after the open, so a failing startStream still lets close() close the stream.
    desktopOpen_ = true;
    // After the open, which may choose another block size; before the callbacks start.
    stats_.blockNanos = int64_t{1000000000} * frames / std::max(config.sampleRate, 1);
    rt->startStream();
  } catch (const RtAudioError& e) {
    if (error) *error = e.getMessage();
    // close() stops and closes whatever part of the stream got opened.
    close();
    return false;
  }
  // frames now holds the block size RtAudio granted, which may differ from the request.
  bufferFrames_ = static_cast<int>(frames);
  return true;
}

std::string RtAudioDevice::callbackReport() const {
  char line[200];
  std::snprintf(line, sizeof line,
                "Audio callbacks: %llu, late: %llu (longest render %.3f ms of a %.3f ms block), "
                "underflows reported: %llu",
                static_cast<unsigned long long>(stats_.callbacks.load()),
                static_cast<unsigned long long>(stats_.late.load()), stats_.worstRenderNanos.load() / 1e6,
                stats_.blockNanos / 1e6, static_cast<unsigned long long>(stats_.underflows.load()));
  return line;
}

void RtAudioDevice::close() {
  // Zeroed first, so a closed device reports no block size.
  bufferFrames_ = 0;
  // JackOutput::close returns at once without a client, so both back-ends can be closed here
  // unconditionally.
  jack_.close();
  if (!desktopOpen_) return;
  desktopOpen_ = false;
  try {
    // Stop and close are tried separately, so a failing stop still lets the close run.
    if (desktop_->isStreamRunning()) desktop_->stopStream();
  } catch (const RtAudioError&) {
  }
  try {
    if (desktop_->isStreamOpen()) desktop_->closeStream();
  } catch (const RtAudioError&) {
  }
}

bool RtAudioDevice::isOpen() const { return desktopOpen_ || jack_.isOpen(); }

}  // namespace sorvane
