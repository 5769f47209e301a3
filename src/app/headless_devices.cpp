#include "app/headless_devices.h"

#include <algorithm>
#include <cmath>


namespace sorvane {

void HeadlessWindow::setFrameRate(double fps) {
  fps_ = fps;
  // For example, 60 fps gives llround(16666.7) = 16667 µs; a zero or negative rate falls back to
  // 1000 µs.
  periodUs_ = fps > 0 ? static_cast<int64_t>(std::llround(1e6 / fps)) : 1000;
}

std::vector<AudioDeviceInfo> OfflineAudioDevice::listDevices(AudioApi api) {
  AudioDeviceInfo d;
  d.id = 0;
  // A single default stereo device is listed for each API, with a name that marks JACK.
  d.name = api == AudioApi::Jack ? "offline (JACK)" : "offline";
  d.outputChannels = 2;
  d.isDefaultOutput = true;
  return {d};
}

bool OfflineAudioDevice::open(const AudioStreamConfig& config, AudioRenderer* renderer, std::string*) {
  config_ = config;
  renderer_ = renderer;
  // Holds one interleaved block of bufferFrames × channels samples, cleared before each render.
  block_.assign(static_cast<size_t>(config.bufferFrames) * static_cast<size_t>(config.channels), 0.0f);
  return true;
}

void OfflineAudioDevice::renderUntil(int64_t frames) {
  if (!renderer_) {
    // A closed stream is silence, and time still passes.
    if (frames > rendered_) {
      if (sink_) {
        stereo_.assign(1024 * 2, 0.0f);
        // Silence reaches the sink in chunks of at most 1024 frames; for example, 2500 frames go
        // as 1024, 1024 and 452.
        for (int64_t left = frames - rendered_; left > 0; left -= 1024)
          sink_(stereo_.data(), static_cast<size_t>(std::min<int64_t>(left, 1024)), config_.sampleRate);
      } else if (keep_) {
        take_.resize(take_.size() + static_cast<size_t>(frames - rendered_) * 2, 0.0f);
      }
      rendered_ = frames;
    }
    return;
  }
  // Rendered in short pieces as the clock passes them: a note starts within
  // 1.3 ms of its time, as with a 64-frame low-latency stream, whatever
  // buffer size the program asked for.
  const int n = std::min(config_.bufferFrames, kPieceFrames);
  while (rendered_ + n <= frames) {
    std::fill(block_.begin(), block_.end(), 0.0f);
    renderer_->audioOut(block_.data(), n, config_.channels);
    if (keep_ || sink_) {
      // The take is stereo whatever the stream's channel count.
      stereo_.resize(static_cast<size_t>(n) * 2);
      for (int i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(config_.channels);
        stereo_[2 * static_cast<size_t>(i)] = block_[at];
        // A mono stream is copied to both sides; channels beyond the second are dropped.
        stereo_[2 * static_cast<size_t>(i) + 1] = config_.channels > 1 ? block_[at + 1] : block_[at];
      }
      // While a sink is set it takes every piece and nothing is kept in the take.
      if (sink_) sink_(stereo_.data(), static_cast<size_t>(n), config_.sampleRate);
      else take_.insert(take_.end(), stereo_.begin(), stereo_.end());
    }
    rendered_ += n;
  }
}

void ScriptedEyeXRuntime::deliver(double x, double y, double timestampMs) {
  next_.gazePointDataMode = kTxGazePointDataModeLightlyFiltered;
  next_.timestamp = timestampMs;
  next_.x = x;
  next_.y = y;
  // With no event handler registered, the sample is only stored.
  if (!eventHandler_) return;
  // The behaviour type itself serves as the data handle. txGetAsyncDataContent passes it on
  // unchanged as the event, and txGetEventBehavior accepts it only for that same type.
  eventHandler_(kTxBehaviorTypeGazePointData);
  // A tracker that sees the gaze sees the eyes too: both in the middle of its box.
  eyes_.timestamp = timestampMs;
  eyes_.hasLeftEyePosition = eyes_.hasRightEyePosition = true;
  eyes_.leftEyeXNormalized = 0.4;
  eyes_.rightEyeXNormalized = 0.6;
  eyes_.leftEyeYNormalized = eyes_.rightEyeYNormalized = 0.5;
  eyes_.leftEyeZNormalized = eyes_.rightEyeZNormalized = 0.5;
  eventHandler_(kTxBehaviorTypeEyePositionData);
}

bool ScriptedEyeXRuntime::txRegisterConnectionStateChangedHandler(TxHandle, TxTicket* ticket,
                                                                  TxConnectionStateHandler h) {
  *ticket = 1;
  stateHandler_ = std::move(h);
  return true;
}

bool ScriptedEyeXRuntime::txRegisterEventHandler(TxHandle, TxTicket* ticket, TxAsyncDataHandler handler) {
  *ticket = 2;
  eventHandler_ = std::move(handler);
  return true;
}

bool ScriptedEyeXRuntime::txEnableConnection(TxHandle) {
  // Reports a connection at once, through the handler registered earlier, if there is one.
  if (stateHandler_) stateHandler_(kTxConnectionStateConnected);
  return true;
}

bool ScriptedEyeXRuntime::txCommitSnapshotAsync(TxHandle, TxAsyncDataHandler completion) {
  // The completion runs immediately on the caller's thread.
  if (completion) completion(0);
  return true;
}

bool ScriptedEyeXRuntime::txGetAsyncDataResultCode(TxHandle, int* code) {
  *code = 1;
  return true;
}

// The async-data handle names the behaviour it carries.
bool ScriptedEyeXRuntime::txGetEventBehavior(TxHandle event, TxHandle* behavior, int type) {
  if (static_cast<int>(event) != type) return false;
  *behavior = 4;
  return true;
}

bool ScriptedEyeXRuntime::txGetGazePointDataEventParams(TxHandle, TxGazePointDataEventParams* p) {
  *p = next_;
  return true;
}

bool ScriptedEyeXRuntime::txGetEyePositionDataEventParams(TxHandle, TxEyePositionDataEventParams* p) {
  *p = eyes_;
  return true;
}

}  // namespace sorvane
