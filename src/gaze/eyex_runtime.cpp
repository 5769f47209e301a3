/*
 * Supplies the runtime that the connector uses on this platform. Here that runtime is a stub, so
 * gaze data never arrives: ok() stays false and no sample record is ever written.
 */
#include "gaze/eyex_runtime.h"

namespace sorvane {
namespace {

// No EyeX engine exists for this platform; every call reports failure, so
// the connector prints its failure message and the mouse stays the source.
class AbsentEyeXRuntime final : public EyeXRuntime {
 public:
  bool txInitializeEyeX() override { return false; }
  bool txCreateContext(TxHandle*, bool) override { return false; }
  bool txCreateGlobalInteractorSnapshot(TxHandle, const std::string&, TxHandle*,
                                        TxHandle*) override {
    return false;
  }
  bool txCreateGazePointDataBehavior(TxHandle, int) override { return false; }
  bool txCreateFixationDataBehavior(TxHandle, int) override { return false; }
  bool txCreateInteractorBehavior(TxHandle, TxHandle*, int) override { return false; }
  // Zeroes the caller's handle the way a release would, so the connector's local handles read 0
  // afterwards. Returning false keeps shutdown()'s clean flag false.
  bool txReleaseObject(TxHandle* object) override {
    if (object) *object = 0;
    return false;
  }
  bool txRegisterConnectionStateChangedHandler(TxHandle, TxTicket*,
                                               TxConnectionStateHandler) override {
    return false;
  }
  bool txRegisterEventHandler(TxHandle, TxTicket*, TxAsyncDataHandler) override { return false; }
  bool txEnableConnection(TxHandle) override { return false; }
  bool txDisableConnection(TxHandle) override { return false; }
  bool txCommitSnapshotAsync(TxHandle, TxAsyncDataHandler) override { return false; }
  bool txGetAsyncDataResultCode(TxHandle, int*) override { return false; }
  bool txGetAsyncDataContent(TxHandle, TxHandle*) override { return false; }
  bool txGetEventBehavior(TxHandle, TxHandle*, int) override { return false; }
  bool txGetGazePointDataEventParams(TxHandle, TxGazePointDataEventParams*) override {
    return false;
  }
  bool txGetEyePositionDataEventParams(TxHandle, TxEyePositionDataEventParams*) override {
    return false;
  }
  bool txShutdownContext(TxHandle, int, bool) override { return false; }
  // Because this and every other shutdown step return false, shutdown() always prints its cleanup
  // warning with this runtime.
  bool txReleaseContext(TxHandle* context) override {
    if (context) *context = 0;
    return false;
  }
  bool txUninitializeEyeX() override { return false; }
};

}  // namespace

// The caller owns the result, and it must outlive any connector built on it.
std::unique_ptr<EyeXRuntime> makePlatformEyeXRuntime() {
  return std::make_unique<AbsentEyeXRuntime>();
}

}  // namespace sorvane
