#pragma once
// Connector to the IntelliGaze server: finds the server, opens its API,
// receives raw gaze samples, places the server's status window (the player's
// eyes, lower right of our window), starts calibration and closes the API.
//
// Owned by GazeInput. connect(), close(), calibrate() and the status-window
// calls run on main. The server calls the raw-data callback on its own
// thread; it only overwrites the sample record, which other threads read
// whole through sample().

#include <atomic>
#include <cstdint>
#include <string>

#include "gaze/gaze_log.h"
#include "gaze/intelligaze_runtime.h"
#include "gaze/seq_lock.h"
#include "platform/clock.h"
#include "platform/wake_signal.h"

namespace sorvane {

struct IntelliGazeSample {
  int32_t stamp = 0;  // first word of the raw record; only tells samples apart
  int32_t x = 0;      // screen pixels, truncated toward zero
  int32_t y = 0;
  bool valid = false;  // the last record carried a usable gaze point
};

// Our window on the screen: position of its top left corner and its size.
struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class IntelliGazeConnector {
 public:
  // A refused API open is retried once a second; after this many attempts
  // the server counts as not present.
  static constexpr int kMaxOpenAttempts = 10;
  // Offsets in the raw-data record.
  static constexpr size_t kStampOffset = 0, kGazeXOffset = 312, kGazeYOffset = 320;
  static constexpr size_t kMinRecordSize = kGazeYOffset + sizeof(double);

  // `runtime` and `clock` must outlive the connector. The clock paces the
  // open retries.
  IntelliGazeConnector(IntelliGazeRuntime& runtime, Clock& clock, GazeLog log,
                       std::string applicationKey);
  IntelliGazeConnector(const IntelliGazeConnector&) = delete;
  IntelliGazeConnector& operator=(const IntelliGazeConnector&) = delete;

  // Looks for the server and, when it runs, opens the API and starts the
  // data stream. Blocks while the server refuses the API (at most
  // kMaxOpenAttempts seconds).  [main]
  void connect();
  // Stops the stream and closes the API when present; releases the api.  [main]
  void close();
  // Starts the server's calibration; false when there is no server to ask,
  // so the caller runs its own calibration command instead.  [main]
  bool calibrate();

  // Each frame while no page is open and eyesSeen(): show the status window
  // if hidden, or move it if our window has moved since it was shown.  [main]
  void placeStatusWindow(const WindowRect& window);
  // On a window resize: re-send the placement when it changed and the status
  // window is shown.  [main]
  void windowResized(const WindowRect& window);
  // Hides the status window if shown.  [main]
  void hideStatusWindow();

  bool present() const { return present_.load(std::memory_order_acquire); }  // [any]
  int result() const { return result_.load(std::memory_order_acquire); }     // [any]
  // present, with an api, and the last call succeeded: samples can be used.  [any]
  bool usable() const { return present() && hasApi_.load() && result() == 0; }
  // usable() and the last sample carried a gaze point.  [any]
  bool eyesSeen() const { return usable() && sample().valid; }
  IntelliGazeSample sample() const { return sample_.load(); }  // [any]
  bool statusWindowShown() const { return statusWindowShown_; }  // [main]

  // The raw-data callback; public so fakes may feed records.  [tracker]
  void onRawData(const uint8_t* record, size_t size);
  // Notified after each usable sample.  [main]
  void setWake(WakeSignal* wake) { wake_.store(wake, std::memory_order_release); }

 private:
  bool createApi();
  bool openApi();
  struct Placement {
    long x = 0, y = 0, size = 0;
    bool operator!=(const Placement& o) const { return x != o.x || y != o.y || size != o.size; }
  };
  static Placement placementFor(const WindowRect& window);
  void showStatusWindow(const WindowRect& window);
  void setResult(int r) { result_.store(r, std::memory_order_release); }

  IntelliGazeRuntime& runtime_;
  Clock& clock_;
  GazeLog log_;
  const std::string applicationKey_;

  std::atomic<bool> present_{false};
  std::atomic<bool> hasApi_{false};
  std::atomic<int> result_{-1};  // no call made yet
  SeqLock<IntelliGazeSample> sample_;
  std::atomic<WakeSignal*> wake_{nullptr};

  // Main thread only.
  bool statusWindowShown_ = false;
  int lastWindowX_ = 0, lastWindowY_ = 0;  // our window's position at the last show
  Placement lastPlacement_;                 // status-window placement last sent
};

}  // namespace sorvane
