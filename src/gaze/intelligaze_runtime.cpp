#include "gaze/intelligaze_runtime.h"

namespace sorvane {
namespace {

constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);  // E_NOTIMPL
constexpr int kFailed = -1;

// No IntelliGaze server exists for this platform. The mutex probe creates a
// fresh mutex, which is how a missing server shows; the rest fails if reached.
class AbsentIntelliGazeRuntime final : public IntelliGazeRuntime {
 public:
  MutexProbe createMutex(const std::string&) override { return MutexProbe::Created; }
  void closeMutex() override {}
  int32_t coInitialize() override { return kNotImplemented; }
  void coUninitialize() override {}
  int32_t coCreateInstance(const std::string&) override { return kNotImplemented; }
  int32_t oleRun() override { return kNotImplemented; }
  int32_t queryInterface(const std::string&) override { return kNotImplemented; }
  void releaseUnknown() override {}
  void releaseApi() override {}
  int open(const std::string&, const std::string&, int, const std::string&, int) override {
    return kFailed;
  }
  int close() override { return kFailed; }
  int showStatusWindow(unsigned, unsigned, unsigned, int) override { return kFailed; }
  int hideStatusWindow() override { return kFailed; }
  int dataStreaming(int) override { return kFailed; }
  int setRawDataCallback(IntelliGazeRawDataCallback, int) override { return kFailed; }
  int startCalibration(int, int) override { return kFailed; }
};

}  // namespace

std::unique_ptr<IntelliGazeRuntime> makePlatformIntelliGazeRuntime() {
  return std::make_unique<AbsentIntelliGazeRuntime>();
}

}  // namespace sorvane
