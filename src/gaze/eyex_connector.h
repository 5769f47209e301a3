#pragma once
// Connector to the EyeX engine: initialises the runtime, keeps the latest
// gaze-point and eye-position samples the runtime delivers, and shuts it down.
//
// Owned by GazeInput. init() and shutdown() run on main. The runtime calls
// the connection-state and event handlers on its own threads; they only
// overwrite the sample records, which other threads read whole through
// gazeSample() and eyeSample().

#include <atomic>

#include "gaze/eyex_runtime.h"
#include "gaze/gaze_log.h"
#include "gaze/seq_lock.h"
#include "platform/wake_signal.h"

namespace sorvane {

class EyeXConnector {
 public:
  // `runtime` must outlive the connector.
  EyeXConnector(EyeXRuntime& runtime, GazeLog log);
  EyeXConnector(const EyeXConnector&) = delete;
  EyeXConnector& operator=(const EyeXConnector&) = delete;

  // Runs every initialisation step and prints whether all succeeded.
  // Returns ok().  [main]
  bool init();
  // Disconnects and releases the runtime; only after init().  [main]
  void shutdown();

  bool ok() const { return ok_.load(std::memory_order_acquire); }  // [any]
  bool initialised() const { return initialised_; }                // [main]

  TxGazePointDataEventParams gazeSample() const { return gazeSample_.load(); }   // [any]
  // Notified after each gaze sample.  [main]
  void setWake(WakeSignal* wake) { wake_.store(wake, std::memory_order_release); }
  TxEyePositionDataEventParams eyeSample() const { return eyeSample_.load(); }   // [any]

 private:
  void onConnectionStateChanged(int state);  // [tracker]
  void onEvent(TxHandle asyncData);          // [tracker]

  EyeXRuntime& runtime_;
  GazeLog log_;

  // Written by init() and shutdown() on main.
  bool initialised_ = false;
  TxHandle context_ = 0;
  TxTicket connectionStateTicket_ = 0;
  TxTicket eventTicket_ = 0;

  // Read by the runtime's threads.
  std::atomic<bool> ok_{false};
  std::atomic<TxHandle> snapshot_{0};
  SeqLock<TxGazePointDataEventParams> gazeSample_;
  SeqLock<TxEyePositionDataEventParams> eyeSample_;
  std::atomic<WakeSignal*> wake_{nullptr};
};

}  // namespace sorvane
