/*
 * Drives the tracker through the EyeXRuntime interface and keeps its latest samples. init() builds
 * a context and a global interactor snapshot that carries gaze-point, fixation and eye-position
 * behaviors, then registers the two handlers and enables the connection. Once the runtime reports
 * a connection, the state handler commits that snapshot. From then on, the event handler copies
 * each gaze-point or eye-position sample into its seqlock record. shutdown() undoes init() in
 * reverse and does nothing unless init() ran. The snapshot handle is atomic because main writes it
 * while runtime threads read it.
 */
#include "gaze/eyex_connector.h"

#include <utility>

namespace sorvane {

EyeXConnector::EyeXConnector(EyeXRuntime& runtime, GazeLog log)
    : runtime_(runtime), log_(std::move(log)) {}

bool EyeXConnector::init() {
  // Set before any step runs, so shutdown() still releases whatever a partly failed init()
  // created.
  initialised_ = true;
  context_ = 0;
  connectionStateTicket_ = 0;
  eventTicket_ = 0;
  snapshot_.store(0);

  // Every step runs and its success is recorded; a failed step leaves its
  // handle at 0, which makes the later steps fail in turn.
  TxHandle snapshot = 0, interactor = 0, behavior = 0;
  bool success = runtime_.txInitializeEyeX();
  success &= runtime_.txCreateContext(&context_, false);
  success &= runtime_.txCreateGlobalInteractorSnapshot(context_, kTxInteractorId, &snapshot,
                                                       &interactor);
  // Stored before the handlers are registered, so a connection callback finds the snapshot it must
  // commit.
  snapshot_.store(snapshot);
  success &= runtime_.txCreateGazePointDataBehavior(interactor,
                                                    kTxGazePointDataModeLightlyFiltered);
  success &= runtime_.txCreateFixationDataBehavior(interactor, kTxFixationDataModeSensitive);
  success &= runtime_.txCreateInteractorBehavior(interactor, &behavior,
                                                 kTxBehaviorTypeEyePositionData);
  // Only the snapshot handle is kept; the local behavior and interactor handles are released once
  // the behaviors are attached.
  runtime_.txReleaseObject(&behavior);
  runtime_.txReleaseObject(&interactor);
  success &= runtime_.txRegisterConnectionStateChangedHandler(
      context_, &connectionStateTicket_, [this](int state) { onConnectionStateChanged(state); });
  success &= runtime_.txRegisterEventHandler(context_, &eventTicket_,
                                             [this](TxHandle data) { onEvent(data); });
  success &= runtime_.txEnableConnection(context_);

  // Release pairs with the acquire in ok(), so a reader that sees true also sees the handles
  // written above.
  ok_.store(success, std::memory_order_release);
  log_(success ? "Tobii Initialization was successful.\n" : "Tobii Initialization failed.\n");
  return success;
}

void EyeXConnector::onConnectionStateChanged(int state) {
  switch (state) {
    case kTxConnectionStateConnected: {
      log_("The connection state is now CONNECTED (We are connected to the EyeX Engine)\n");
      // The commit starts only on a connected state. The logged message depends only on whether
      // the call was accepted; the callback's result code is not used.
      bool accepted = runtime_.txCommitSnapshotAsync(snapshot_.load(), [this](TxHandle data) {
        int result = 0;
        runtime_.txGetAsyncDataResultCode(data, &result);
      });
      log_(accepted ? "Waiting for gaze data to start streaming...\n"
                    : "Failed to initialize the data stream.\n");
      break;
    }
    case kTxConnectionStateDisconnected:
      log_("The connection state is now DISCONNECTED (We are disconnected from the EyeX "
           "Engine)\n");
      break;
    case kTxConnectionStateTryingToConnect:
      log_("The connection state is now TRYINGTOCONNECT (We are trying to connect to the EyeX "
           "Engine)\n");
      break;
    case kTxConnectionStateServerVersionTooLow:
      log_("The connection state is now SERVER_VERSION_TOO_LOW: this application requires a "
           "more recent version of the EyeX Engine to run.\n");
      break;
    case kTxConnectionStateServerVersionTooHigh:
      log_("The connection state is now SERVER_VERSION_TOO_HIGH: this application requires an "
           "older version of the EyeX Engine to run.\n");
      break;
    default:
      break;
  }
}

// The event taken from asyncData is released at the end. A gaze-point behavior is looked for
// first, and eye-position data only when the event has none.
void EyeXConnector::onEvent(TxHandle asyncData) {
  TxHandle event = 0, behavior = 0;
  runtime_.txGetAsyncDataContent(asyncData, &event);
  if (runtime_.txGetEventBehavior(event, &behavior, kTxBehaviorTypeGazePointData)) {
    TxGazePointDataEventParams params;
    if (runtime_.txGetGazePointDataEventParams(behavior, &params)) {
      // The sample is stored before the wake, so the woken thread reads the new sample.
      gazeSample_.store(params);
      if (WakeSignal* w = wake_.load(std::memory_order_acquire)) w->notify();
    } else {
      log_("Failed to interpret gaze data event packet.\n");
    }
    runtime_.txReleaseObject(&behavior);
  } else if (runtime_.txGetEventBehavior(event, &behavior, kTxBehaviorTypeEyePositionData)) {
    TxEyePositionDataEventParams params;
    if (runtime_.txGetEyePositionDataEventParams(behavior, &params)) {
      eyeSample_.store(params);
    } else {
      log_("Failed to interpret eye position data event packet.\n");
    }
    runtime_.txReleaseObject(&behavior);
  }
  runtime_.txReleaseObject(&event);
}

void EyeXConnector::shutdown() {
  if (!initialised_) return;
  runtime_.txDisableConnection(context_);
  // A connection callback that runs after this loads 0 instead of the released handle.
  TxHandle snapshot = snapshot_.exchange(0);
  runtime_.txReleaseObject(&snapshot);
  // Every step runs and adds its result; one failure is enough to print the warning.
  bool clean = runtime_.txShutdownContext(context_, kTxShutdownTimeoutMs, false);
  clean &= runtime_.txReleaseContext(&context_);
  clean &= runtime_.txUninitializeEyeX();
  if (!clean) {
    log_("EyeX could not be shut down cleanly. Did you remember to release all handles???\n");
  }
  // Makes a second shutdown() a no-op.
  initialised_ = false;
  ok_.store(false, std::memory_order_release);
}

}  // namespace sorvane
