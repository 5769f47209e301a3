#pragma once
// The devices of a headless run (`sorvane play`, whole-program tests): a
// window of fixed size, an audio device that renders only when the runner
// asks, MIDI ports that record what is sent, an EyeX runtime whose gaze
// samples come from a script, and a Graphics that draws nothing. Everything
// runs on the runner's one thread, so a run is the same on every machine.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gaze/eyex_runtime.h"
#include "platform/audio_device.h"
#include "platform/headless_graphics.h"
#include "platform/midi_ports.h"
#include "platform/window_host.h"

namespace sorvane {

class HeadlessWindow final : public WindowHost {
 public:
  HeadlessWindow(int width, int height) : width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void setTitle(const std::string& title) override { title_ = title; }
  void setIcon(const std::string& path) override { icon_ = path; }
  void setFullscreen(bool on) override { fullscreen_ = on; }
  bool isFullscreen() const override { return fullscreen_; }
  void minimise() override { minimised_ = true; }
  void raiseAndRestore() override { minimised_ = false; }
  void setCursorVisible(bool) override {}
  void requestClose() override { closeRequested_ = true; }
  bool closeRequested() const override { return closeRequested_; }
  void setFrameRate(double fps) override;
  double frameRate() const override { return fps_; }
  int64_t framePeriodMicros() const override { return periodUs_; }

  const std::string& title() const { return title_; }
  bool minimised() const { return minimised_; }

 private:
  int width_, height_;
  std::string title_, icon_;
  bool fullscreen_ = false, minimised_ = false, closeRequested_ = false;
  double fps_ = 30.0;
  int64_t periodUs_ = 33333;
};

// Renders the engine block by block when render() is called; keeps what it
// rendered for the take, or hands each block to a sink so that a long run
// holds no more than one block.
class OfflineAudioDevice final : public AudioDevice {
 public:
  static constexpr int kPieceFrames = 64;

  std::vector<AudioDeviceInfo> listDevices(AudioApi api) override;
  bool open(const AudioStreamConfig& config, AudioRenderer* renderer, std::string* error) override;
  void close() override { renderer_ = nullptr; }
  bool isOpen() const override { return renderer_ != nullptr; }
  int bufferFrames() const override { return config_.bufferFrames; }

  // Renders whole blocks until `frames` frames exist since the start.
  void renderUntil(int64_t frames);
  int64_t framesRendered() const { return rendered_; }
  int sampleRate() const { return config_.sampleRate; }
  // Interleaved stereo of everything rendered while the take was kept.
  const std::vector<float>& take() const { return take_; }
  void keepTake(bool keep) { keep_ = keep; }
  // Interleaved stereo frames as they are rendered, with the stream's rate;
  // while set, nothing is kept.
  using TakeSink = std::function<void(const float* stereo, size_t frames, int sampleRate)>;
  void setTakeSink(TakeSink sink) { sink_ = std::move(sink); }
  std::vector<float> releaseTake() { return std::move(take_); }

 private:
  AudioStreamConfig config_;
  AudioRenderer* renderer_ = nullptr;
  std::vector<float> block_;
  std::vector<float> take_;
  std::vector<float> stereo_;  // one block for the sink
  TakeSink sink_;
  int64_t rendered_ = 0;
  bool keep_ = true;
};

class RecordingMidiOutput final : public MidiOutput {
 public:
  int portCount() const override { return 1; }
  std::string portName(int) const override { return "sorvane play"; }
  bool openPort(int) override { return open_ = true; }
  void closePort() override { open_ = false; }
  bool isOpen() const override { return open_; }
  void send(const uint8_t* bytes, size_t count) override {
    if (open_) sent.emplace_back(bytes, bytes + count);
  }
  std::vector<std::vector<uint8_t>> sent;

 private:
  bool open_ = false;
};

// One input port, named so the program opens it at start; whoever holds
// it can deliver messages through `callback` as the port's thread would.
class FakeMidiInput final : public MidiInput {
 public:
  int portCount() const override { return 1; }
  std::string portName(int) const override { return "Focusrite (headless)"; }
  bool openPort(int, Callback cb) override {
    callback = std::move(cb);
    return true;
  }
  void closePort() override { callback = nullptr; }
  Callback callback;
};

// An EyeX runtime that connects at once and delivers the samples given to
// deliver() on the caller's thread.
class ScriptedEyeXRuntime final : public EyeXRuntime {
 public:
  // Screen pixels; `timestampMs` must grow from sample to sample.
  void deliver(double x, double y, double timestampMs);

  bool txInitializeEyeX() override { return true; }
  bool txCreateContext(TxHandle* context, bool) override { return set(context, 1); }
  bool txCreateGlobalInteractorSnapshot(TxHandle, const std::string&, TxHandle* snapshot,
                                        TxHandle* interactor) override {
    return set(snapshot, 2) && set(interactor, 3);
  }
  bool txCreateGazePointDataBehavior(TxHandle, int) override { return true; }
  bool txCreateFixationDataBehavior(TxHandle, int) override { return true; }
  bool txCreateInteractorBehavior(TxHandle, TxHandle* behavior, int) override { return set(behavior, 4); }
  bool txReleaseObject(TxHandle* object) override { return set(object, 0); }
  bool txRegisterConnectionStateChangedHandler(TxHandle, TxTicket* ticket, TxConnectionStateHandler h) override;
  bool txRegisterEventHandler(TxHandle, TxTicket* ticket, TxAsyncDataHandler handler) override;
  bool txEnableConnection(TxHandle) override;
  bool txDisableConnection(TxHandle) override { return true; }
  bool txCommitSnapshotAsync(TxHandle, TxAsyncDataHandler completion) override;
  bool txGetAsyncDataResultCode(TxHandle, int* code) override;
  bool txGetAsyncDataContent(TxHandle data, TxHandle* event) override { return set(event, data); }
  bool txGetEventBehavior(TxHandle event, TxHandle* behavior, int type) override;
  bool txGetGazePointDataEventParams(TxHandle, TxGazePointDataEventParams* p) override;
  bool txGetEyePositionDataEventParams(TxHandle, TxEyePositionDataEventParams* p) override;
  bool txShutdownContext(TxHandle, int, bool) override { return true; }
  bool txReleaseContext(TxHandle* context) override { return set(context, 0); }
  bool txUninitializeEyeX() override { return true; }

 private:
  static bool set(TxHandle* h, TxHandle v) {
    *h = v;
    return true;
  }
  TxConnectionStateHandler stateHandler_;
  TxAsyncDataHandler eventHandler_;
  TxGazePointDataEventParams next_;
  TxEyePositionDataEventParams eyes_;
};

}  // namespace sorvane
