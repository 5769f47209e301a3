#include "platform/devices/rtaudio_device.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace sorvane {
namespace {

// Above PulseAudio's own (5), below a JACK server's default (10).
constexpr int kCallbackPriority = 8;

void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

int renderTrampoline(void* out, void*, unsigned int frames, double, RtAudioStreamStatus status,
                     void* user) {
  auto* self = static_cast<RtAudioDevice::StreamContext*>(user);
  // Two clock reads and relaxed counters: cheap enough to keep on in every run.
  const auto start = std::chrono::steady_clock::now();
  auto* block = static_cast<float*>(out);
  std::memset(block, 0, sizeof(float) * frames * static_cast<unsigned>(self->channels));
  self->renderer->audioOut(block, static_cast<int>(frames), self->channels);
  const int64_t took =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  if (took > self->blockNanos) self->late.fetch_add(1, std::memory_order_relaxed);
  if (took > self->worstRenderNanos.load(std::memory_order_relaxed))
    self->worstRenderNanos.store(took, std::memory_order_relaxed);
  if (status & RTAUDIO_OUTPUT_UNDERFLOW) self->underflows.fetch_add(1, std::memory_order_relaxed);
  self->callbacks.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// Creates an RtAudio on `api`, or nullptr when the library refuses.
std::unique_ptr<RtAudio> makeRtAudio(RtAudio::Api api) {
  try {
    auto rt = std::make_unique<RtAudio>(api);
    rt->showWarnings(false);
    return rt;
  } catch (const RtAudioError&) {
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

RtAudio* RtAudioDevice::backend(AudioApi api) {
  if (api == AudioApi::Jack) {
    if (!jack_) jack_ = makeRtAudio(RtAudio::UNIX_JACK);
    return jack_.get();
  }
  if (!desktopTried_) {
    desktopTried_ = true;
    desktop_ = makeRtAudio(RtAudio::LINUX_PULSE);
    if (deviceCount(desktop_.get()) == 0) desktop_ = makeRtAudio(RtAudio::LINUX_ALSA);
  }
  return desktop_.get();
}

std::vector<AudioDeviceInfo> RtAudioDevice::listDevices(AudioApi api) {
  std::vector<AudioDeviceInfo> list;
  RtAudio* rt = backend(api);
  unsigned n = deviceCount(rt);
  for (unsigned id = 0; id < n; ++id) {
    try {
      RtAudio::DeviceInfo info = rt->getDeviceInfo(id);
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
  RtAudio* rt = backend(config.api);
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
  // the right to it RtAudio starts the thread normally (one stderr line);
  // JACK's process thread always takes the server's scheduling.
  options.flags = RTAUDIO_SCHEDULE_REALTIME;
  options.priority = kCallbackPriority;
  unsigned frames = static_cast<unsigned>(config.bufferFrames);
  context_.renderer = renderer;
  context_.channels = config.channels;
  sampleRate_ = config.sampleRate;
  try {
    rt->openStream(&out, nullptr, RTAUDIO_FLOAT32, static_cast<unsigned>(config.sampleRate),
                   &frames, &renderTrampoline, &context_, &options);
    streamOwner_ = rt;
    // After the open, which may choose another block size; before the callbacks start.
    context_.blockNanos = int64_t{1000000000} * frames / std::max(config.sampleRate, 1);
    rt->startStream();
  } catch (const RtAudioError& e) {
    if (error) *error = e.getMessage();
    close();
    return false;
  }
  bufferFrames_ = static_cast<int>(frames);
  return true;
}

std::string RtAudioDevice::callbackReport() const {
  char line[200];
  std::snprintf(line, sizeof line,
                "Audio callbacks: %llu, late: %llu (longest render %.3f ms of a %.3f ms block), "
                "underflows reported: %llu",
                static_cast<unsigned long long>(context_.callbacks.load()),
                static_cast<unsigned long long>(context_.late.load()), context_.worstRenderNanos.load() / 1e6,
                context_.blockNanos / 1e6, static_cast<unsigned long long>(context_.underflows.load()));
  return line;
}

bool RtAudioDevice::callbacksStopped(int periodFrames) {
  const uint64_t before = context_.callbacks.load(std::memory_order_relaxed);
  const int periodMs = periodFrames * 1000 / std::max(sampleRate_, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(50, 4 * periodMs)));
  return context_.callbacks.load(std::memory_order_relaxed) == before;
}

void RtAudioDevice::close() {
  RtAudio* rt = streamOwner_;
  const int periodFrames = bufferFrames_;
  streamOwner_ = nullptr;
  bufferFrames_ = 0;
  if (!rt) return;
  // When the JACK server dies under a running stream, RtAudio closes the
  // stream itself on a thread of its own. Closing it here as well closes the
  // JACK client twice, which crashes or deadlocks, so the stream is left to
  // that thread. Waiting for it to finish also keeps a new client from
  // getting descriptor numbers that thread is still to close. Should it not
  // finish in time, the RtAudio object is let go rather than freed under it;
  // a later JACK stream gets a new one.
  if (rt == jack_.get() && rt->isStreamRunning() && callbacksStopped(periodFrames)) {
    for (int i = 0; i < 500 && rt->isStreamOpen(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (rt->isStreamOpen()) static_cast<void>(jack_.release());
    return;
  }
  try {
    // On JACK, stopStream() waits on a condition variable without holding its
    // mutex, so the callback's wake-up can come before the wait and the wait
    // never ends (ThreadSanitizer: "unlock of an unlocked mutex"). Aborting
    // skips that wait and deactivates the client at once; the server plays
    // silence from then on.
    if (rt->isStreamRunning()) {
      if (rt == jack_.get()) {
        rt->abortStream();
      } else {
        rt->stopStream();
      }
    }
  } catch (const RtAudioError&) {
  }
  try {
    if (rt->isStreamOpen()) rt->closeStream();
  } catch (const RtAudioError&) {
  }
}

bool RtAudioDevice::isOpen() const { return streamOwner_ != nullptr; }

}  // namespace sorvane
