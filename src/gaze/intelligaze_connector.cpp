/*
 * Connects to the IntelliGaze server through IntelliGazeRuntime, publishes its raw gaze records as
 * samples, and places its status window beside our window. connect probes the server's mutex,
 * creates the API, opens it with retries, then registers onRawData and turns streaming on; close
 * undoes these steps. hasApi_ gates every status-window call. statusWindowShown_, together with
 * the last window position and placement, lets placeStatusWindow and windowResized redraw only on
 * a change.
 */
#include "gaze/intelligaze_connector.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace sorvane {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
bool succeeded(int32_t hr) { return hr >= 0; }

}  // namespace

IntelliGazeConnector::IntelliGazeConnector(IntelliGazeRuntime& runtime, Clock& clock,
                                           GazeLog log, std::string applicationKey)
    : runtime_(runtime), clock_(clock), log_(std::move(log)),
      applicationKey_(std::move(applicationKey)) {}

void IntelliGazeConnector::connect() {
  // The server holds this mutex while it runs; creating it anew means no server.
  switch (runtime_.createMutex(kIntelliGazeMutexName)) {
    // Both a failed create and a fresh create mean no server is running; a mutex created here is
    // closed again at once.
    case IntelliGazeRuntime::MutexProbe::CreateFailed:
      log_("\nIntelligaze: Intelligaze server not running");
      present_.store(false);
      return;
    case IntelliGazeRuntime::MutexProbe::Created:
      runtime_.closeMutex();
      present_.store(false);
      log_("\nIntelligaze: Intelligaze server not running");
      log_("\n");
      return;
    case IntelliGazeRuntime::MutexProbe::AlreadyExisted:
      break;
  }
  // An existing mutex means the server runs; only our own handle to it is closed.
  runtime_.closeMutex();
  present_.store(true);
  log_("\nIntelligaze: Intelligaze server is running");
  log_("\nCoInitialize hr: " + std::to_string(runtime_.coInitialize()) + "\n");

  if (!createApi()) {
    log_("\nIntelligaze: pIEtApi instance not created");
    return;
  }
  log_("\nIntelligaze: pIEtApi instance created");
  if (!openApi()) return;

  setResult(runtime_.setRawDataCallback(
      [this](const uint8_t* record, size_t size) { onRawData(record, size); }, 0));
  log_(result() == 0 ? "\nIntelligaze: Setting raw data success!"
                     : "\nIntelligaze: Setting raw data error!");
  setResult(runtime_.dataStreaming(1));
  log_(result() == 0 ? "\nIntelligaze: enable data streaming success!\n"
                     : "\nIntelligaze: enable data streaming error!\n");
  // hideStatusWindow leaves its result in result(), which the next line reports.
  hideStatusWindow();
  log_(result() == 0 ? "\nIntelligaze: Hiding status window success!\n"
                     : "\nIntelligaze: Hiding status window error!\n");
}

bool IntelliGazeConnector::createApi() {
  // Any earlier API is released first, so repeated calls hold at most one. The first failing
  // step's code is the one logged and returned, and the intermediate object is released whenever
  // creation succeeded.
  runtime_.releaseApi();
  hasApi_.store(false);
  int32_t hr = runtime_.coCreateInstance(kIntelliGazeClassId);
  if (succeeded(hr)) {
    hr = runtime_.oleRun();
    if (succeeded(hr)) hr = runtime_.queryInterface(kIntelliGazeInterfaceId);
    runtime_.releaseUnknown();
  }
  hasApi_.store(succeeded(hr));
  log_("CreateInstance hr: " + std::to_string(hr) + "\n");
  return succeeded(hr);
}

bool IntelliGazeConnector::openApi() {
  for (int attempt = 1;; ++attempt) {
    log_("\nIntelligaze: Trying to open Intelligaze API...");
    setResult(runtime_.open(applicationKey_, kLoopback, kIntelliGazeServerPort, kLoopback,
                            kIntelliGazeClientPort));
    if (result() == 0) break;
    log_("\terror!");
    // With a one-second sleep between attempts, start-up waits about kMaxOpenAttempts − 1 seconds
    // before reaching this point.
    if (attempt == kMaxOpenAttempts) {
      // A server that keeps refusing would hold start-up forever: give up on
      // it so the EyeX connector and the mouse can take over.
      log_("\nIntelligaze: API not opened after " + std::to_string(kMaxOpenAttempts) +
           " attempts; continuing without Intelligaze\n");
      runtime_.releaseApi();
      hasApi_.store(false);
      runtime_.coUninitialize();
      // With present_ false, connectTracker goes on to initialise EyeX.
      present_.store(false);
      return false;
    }
    clock_.sleepMicros(1'000'000);
  }
  log_("\tsuccess!");
  return true;
}

void IntelliGazeConnector::close() {
  // Streaming and the API are shut only when both the server and the API were there; the API is
  // released in every case.
  if (present()) {
    if (hasApi_.load()) {
      hideStatusWindow();
      setResult(runtime_.dataStreaming(0));
      log_(result() == 0 ? "\nturned off data streaming success!"
                         : "\nturned off data streaming error!");
      setResult(runtime_.close());
      log_(result() == 0 ? "\nclosing intellgaze success!" : "\nclosing intellgaze error!");
    }
    runtime_.coUninitialize();
    present_.store(false);
  }
  runtime_.releaseApi();
  hasApi_.store(false);
}

bool IntelliGazeConnector::calibrate() {
  // True means the request was sent, whatever its result; that result is kept in result().
  if (!present() || !hasApi_.load()) return false;
  setResult(runtime_.startCalibration(1, 1));
  return true;
}

void IntelliGazeConnector::onRawData(const uint8_t* record, size_t size) {
  // Runs on the tracker's thread. Records shorter than kMinRecordSize are ignored, and fields are
  // copied with memcpy because offsets in the record need not be aligned.
  if (record == nullptr || size < kMinRecordSize) return;
  int32_t stamp;
  double x, y;
  std::memcpy(&stamp, record + kStampOffset, sizeof stamp);
  std::memcpy(&x, record + kGazeXOffset, sizeof x);
  std::memcpy(&y, record + kGazeYOffset, sizeof y);
  IntelliGazeSample s = sample_.load();  // only this thread writes it
  // The server marks a lost eye with a zero coordinate. A point that does not
  // fit an int is no usable point either.
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  bool usable = x != 0.0 && y != 0.0 && std::fabs(x) < kLimit && std::fabs(y) < kLimit;
  // An unusable record only clears valid. The point and stamp stay those of the last usable
  // record, and no wake-up is sent.
  if (!usable) {
    s.valid = false;
  } else {
    // The casts truncate toward zero, so 512.7 becomes 512.
    s = IntelliGazeSample{stamp, static_cast<int32_t>(x), static_cast<int32_t>(y), true};
  }
  sample_.store(s);
  if (!usable) return;
  if (WakeSignal* w = wake_.load(std::memory_order_acquire)) w->notify();
}

IntelliGazeConnector::Placement IntelliGazeConnector::placementFor(const WindowRect& w) {
  // For example, a 1000 × 800 window at (100, 50) gives the point (980, 730) and a size of 144.
  return Placement{w.x + static_cast<long>(0.88 * w.width), w.y + static_cast<long>(0.85 * w.height),
                   static_cast<long>(0.18 * w.height)};
}

void IntelliGazeConnector::showStatusWindow(const WindowRect& w) {
  Placement p = placementFor(w);
  // A window partly beyond the left or top screen edge gives negative values, which are clamped to
  // 0.
  auto clamp = [](long v) { return static_cast<unsigned>(v < 0 ? 0 : v); };
  setResult(runtime_.showStatusWindow(clamp(p.x), clamp(p.y), clamp(p.size),
                                      kIntelliGazeStatusWindowOpacity));
  statusWindowShown_ = true;
  lastWindowX_ = w.x;
  lastWindowY_ = w.y;
  lastPlacement_ = p;
}

void IntelliGazeConnector::placeStatusWindow(const WindowRect& w) {
  if (!hasApi_.load()) return;
  // Only a move or a hidden window redraws here; size changes go through windowResized.
  if (!statusWindowShown_ || w.x != lastWindowX_ || w.y != lastWindowY_) showStatusWindow(w);
}

void IntelliGazeConnector::windowResized(const WindowRect& w) {
  if (!statusWindowShown_ || !hasApi_.load()) return;
  // The window is redrawn only when the computed placement differs from the one last shown.
  if (placementFor(w) != lastPlacement_) showStatusWindow(w);
}

void IntelliGazeConnector::hideStatusWindow() {
  if (!hasApi_.load()) return;
  setResult(runtime_.hideStatusWindow());
  // Marking it hidden makes the next placeStatusWindow show it again.
  statusWindowShown_ = false;
}

}  // namespace sorvane
