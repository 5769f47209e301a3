#pragma once
// The seam between EyeXConnector and the EyeX client runtime. It is shaped
// like the runtime's own calls so the connector states every call and value
// it makes; a real binding forwards each method to the call of the same name.
// Every method returns true for the runtime's OK result.
//
// On this platform no EyeX runtime exists: makePlatformEyeXRuntime() returns
// one that reports "not present" (every call fails). Tests use fakes.
//
// Threads: the connector calls from main; the runtime calls the registered
// handlers on its own threads, and the handlers call back into the
// txGet... methods from there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sorvane {

using TxHandle = std::uintptr_t;  // 0 = no object
using TxTicket = std::int64_t;    // 0 = no registration

// Connection states passed to the connection-state handler.
enum : int {
  kTxConnectionStateConnected = 1,
  kTxConnectionStateDisconnected = 2,
  kTxConnectionStateTryingToConnect = 3,
  kTxConnectionStateServerVersionTooLow = 4,
  kTxConnectionStateServerVersionTooHigh = 5,
};

enum : int {
  kTxBehaviorTypeGazePointData = 1,
  kTxBehaviorTypeEyePositionData = 2,
  kTxGazePointDataModeLightlyFiltered = 1,
  kTxFixationDataModeSensitive = 1,
};

constexpr int kTxShutdownTimeoutMs = 500;
constexpr const char* kTxInteractorId = "Zrqaajtw Alczixg";

struct TxGazePointDataEventParams {
  int gazePointDataMode = 0;
  double timestamp = 0.0;  // milliseconds
  double x = 0.0;          // screen pixels
  double y = 0.0;
};

struct TxEyePositionDataEventParams {
  double timestamp = 0.0;
  bool hasLeftEyePosition = false;
  bool hasRightEyePosition = false;
  // Normalised to the tracker's track box, 0..1.
  double leftEyeXNormalized = 0.0, leftEyeYNormalized = 0.0, leftEyeZNormalized = 0.0;
  double rightEyeXNormalized = 0.0, rightEyeYNormalized = 0.0, rightEyeZNormalized = 0.0;
};

using TxConnectionStateHandler = std::function<void(int state)>;  // [tracker]
using TxAsyncDataHandler = std::function<void(TxHandle asyncData)>;  // [tracker]

class EyeXRuntime {
 public:
  virtual ~EyeXRuntime() = default;

  // No component overrides; all four pointer arguments null.
  virtual bool txInitializeEyeX() = 0;
  virtual bool txCreateContext(TxHandle* context, bool tracing) = 0;
  virtual bool txCreateGlobalInteractorSnapshot(TxHandle context, const std::string& interactorId,
                                                TxHandle* snapshot, TxHandle* interactor) = 0;
  virtual bool txCreateGazePointDataBehavior(TxHandle interactor, int gazePointDataMode) = 0;
  virtual bool txCreateFixationDataBehavior(TxHandle interactor, int fixationDataMode) = 0;
  virtual bool txCreateInteractorBehavior(TxHandle interactor, TxHandle* behavior,
                                          int behaviorType) = 0;
  // Releases the object and sets *object to 0.
  virtual bool txReleaseObject(TxHandle* object) = 0;
  virtual bool txRegisterConnectionStateChangedHandler(TxHandle context, TxTicket* ticket,
                                                       TxConnectionStateHandler handler) = 0;
  virtual bool txRegisterEventHandler(TxHandle context, TxTicket* ticket,
                                      TxAsyncDataHandler handler) = 0;
  virtual bool txEnableConnection(TxHandle context) = 0;
  virtual bool txDisableConnection(TxHandle context) = 0;
  virtual bool txCommitSnapshotAsync(TxHandle snapshot, TxAsyncDataHandler completion) = 0;
  virtual bool txGetAsyncDataResultCode(TxHandle asyncData, int* resultCode) = 0;
  virtual bool txGetAsyncDataContent(TxHandle asyncData, TxHandle* event) = 0;
  virtual bool txGetEventBehavior(TxHandle event, TxHandle* behavior, int behaviorType) = 0;
  virtual bool txGetGazePointDataEventParams(TxHandle behavior,
                                             TxGazePointDataEventParams* params) = 0;
  virtual bool txGetEyePositionDataEventParams(TxHandle behavior,
                                               TxEyePositionDataEventParams* params) = 0;
  virtual bool txShutdownContext(TxHandle context, int timeoutMs, bool forceShutdown) = 0;
  virtual bool txReleaseContext(TxHandle* context) = 0;
  virtual bool txUninitializeEyeX() = 0;
};

// The runtime of this platform: absent, every call fails.
std::unique_ptr<EyeXRuntime> makePlatformEyeXRuntime();

}  // namespace sorvane
