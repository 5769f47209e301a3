/*
 * Fakes that stand in for the application host, the two tracker runtimes and the graphics sink.
 * Each tracker fake logs its calls as "name(args)" in a CallLog guarded by a mutex, and fails a
 * call whose name up to the first '(' is in its failing set. The runtime fakes keep the handlers
 * and callback registered with them, so a test can fire them as the runtime's own thread would,
 * through deliverGaze, deliverEyes and deliver. The host's answers are public fields, atomic where
 * they may be read and set from different threads. RecordingGraphics keeps colours, fills,
 * circles, rects and text as lines in call order.
 */
#pragma once
// Fakes for the gaze tests: the application host, both tracker runtimes and
// a Graphics that records what is drawn.

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "gaze/eyex_runtime.h"
#include "gaze/gaze_host.h"
#include "gaze/intelligaze_runtime.h"
#include "platform/graphics.h"

namespace sorvane::testing {

// Each answer is a public field the test sets; selectNotes only counts its calls.
class FakeHost : public GazeHost {
 public:
  bool windowActive() const override { return active; }
  bool interfaceSuspended() const override { return suspended; }
  bool startupComplete() const override { return started; }
  bool noteSelectionEnabled() const override { return selectionEnabled; }
  void selectNotes() override { ++selections; }
  WindowRect window() const override { return rect; }
  int screenWidth() const override { return screenW; }
  // The height comes from screen and the width from screenW.
  int screenHeight() const override { return screen; }
  float frameRate() const override { return measuredFrameRate; }
  void setFrameRate(int fps) override { targetFrameRate = fps; }

  std::atomic<bool> active{true}, suspended{false}, started{true}, selectionEnabled{true};
  // Counts selectNotes calls atomically; the allocation test expects more than 200.
  std::atomic<int> selections{0};
  WindowRect rect{100, 50, 1000, 800};
  int screenW = 1600;
  int screen = 1000;
  float measuredFrameRate = 29.7f;
  // Holds the last value passed to setFrameRate, and 0 until it is first called; frameRate()
  // reports measuredFrameRate instead.
  std::atomic<int> targetFrameRate{0};
};

// Records every call as "name(args)"; a call whose name is in `failing` fails.
class CallLog {
 public:
  void add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }
  // Returns a copy made under the lock, so a test can inspect it while other threads keep adding.
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

 private:
  // Mutable so the const calls() can still lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class FakeEyeXRuntime : public EyeXRuntime {
 public:
  // Fixed handles, so expected logs can name them by number.
  static constexpr TxHandle kContext = 11, kSnapshot = 12, kInteractor = 13, kBehavior = 14;

  // Compares the bare call name, without arguments.
  bool ok(const std::string& name) const { return failing.count(name) == 0; }

  bool txInitializeEyeX() override { return record("txInitializeEyeX"); }
  // The handle is written before the call is recorded, so a failing call still hands one out.
  bool txCreateContext(TxHandle* context, bool tracing) override {
    *context = kContext;
    return record("txCreateContext(" + std::to_string(tracing) + ")");
  }
  bool txCreateGlobalInteractorSnapshot(TxHandle context, const std::string& id,
                                        TxHandle* snapshot, TxHandle* interactor) override {
    *snapshot = kSnapshot;
    *interactor = kInteractor;
    return record("txCreateGlobalInteractorSnapshot(" + std::to_string(context) + "," + id + ")");
  }
  bool txCreateGazePointDataBehavior(TxHandle interactor, int mode) override {
    return record("txCreateGazePointDataBehavior(" + std::to_string(interactor) + "," +
                  std::to_string(mode) + ")");
  }
  bool txCreateFixationDataBehavior(TxHandle interactor, int mode) override {
    return record("txCreateFixationDataBehavior(" + std::to_string(interactor) + "," +
                  std::to_string(mode) + ")");
  }
  bool txCreateInteractorBehavior(TxHandle interactor, TxHandle* behavior, int type) override {
    *behavior = kBehavior;
    return record("txCreateInteractorBehavior(" + std::to_string(interactor) + "," +
                  std::to_string(type) + ")");
  }
  // Logs the handle's value and then zeroes the caller's copy, so releasing the same variable
  // twice logs 0 the second time.
  bool txReleaseObject(TxHandle* object) override {
    std::string name = "txReleaseObject(" + std::to_string(*object) + ")";
    *object = 0;
    return record(name);
  }
  bool txRegisterConnectionStateChangedHandler(TxHandle context, TxTicket* ticket,
                                               TxConnectionStateHandler handler) override {
    *ticket = 1;
    // Kept so a test can call it to simulate a connection state change.
    stateHandler = std::move(handler);
    return record("txRegisterConnectionStateChangedHandler(" + std::to_string(context) + ")");
  }
  bool txRegisterEventHandler(TxHandle context, TxTicket* ticket,
                              TxAsyncDataHandler handler) override {
    *ticket = 2;
    eventHandler = std::move(handler);
    return record("txRegisterEventHandler(" + std::to_string(context) + ")");
  }
  bool txEnableConnection(TxHandle context) override {
    return record("txEnableConnection(" + std::to_string(context) + ")");
  }
  bool txDisableConnection(TxHandle context) override {
    return record("txDisableConnection(" + std::to_string(context) + ")");
  }
  bool txCommitSnapshotAsync(TxHandle snapshot, TxAsyncDataHandler completion) override {
    // The completion runs synchronously with data handle 99 before the commit is logged, and runs
    // even when the commit is set to fail.
    if (completion) completion(99);
    return record("txCommitSnapshotAsync(" + std::to_string(snapshot) + ")");
  }
  bool txGetAsyncDataResultCode(TxHandle data, int* code) override {
    *code = 1;
    return record("txGetAsyncDataResultCode(" + std::to_string(data) + ")");
  }
  // The event handle is the async-data handle; its kind says which behaviour it has.
  bool txGetAsyncDataContent(TxHandle data, TxHandle* event) override {
    *event = data;
    // Never logged and never fails.
    return true;
  }
  bool txGetEventBehavior(TxHandle event, TxHandle* behavior, int type) override {
    // Succeeds only when the event handle equals the requested behaviour type; otherwise the
    // behaviour handle is left unwritten.
    if (static_cast<int>(event) != type) return false;
    *behavior = kBehavior;
    return true;
  }
  bool txGetGazePointDataEventParams(TxHandle, TxGazePointDataEventParams* p) override {
    *p = nextGaze;
    // The params are copied even when the read fails, so the caller must ignore them on false.
    return ok("txGetGazePointDataEventParams");
  }
  bool txGetEyePositionDataEventParams(TxHandle, TxEyePositionDataEventParams* p) override {
    *p = nextEyes;
    return ok("txGetEyePositionDataEventParams");
  }
  bool txShutdownContext(TxHandle context, int timeoutMs, bool force) override {
    return record("txShutdownContext(" + std::to_string(context) + "," +
                  std::to_string(timeoutMs) + "," + std::to_string(force) + ")");
  }
  bool txReleaseContext(TxHandle* context) override {
    std::string name = "txReleaseContext(" + std::to_string(*context) + ")";
    *context = 0;
    return record(name);
  }
  bool txUninitializeEyeX() override { return record("txUninitializeEyeX"); }

  // Deliveries, as the runtime's thread would make them.
  void deliverGaze(const TxGazePointDataEventParams& p) {
    nextGaze = p;
    // Needs the handler registered by init first; calling an empty std::function throws
    // std::bad_function_call.
    eventHandler(kTxBehaviorTypeGazePointData);
  }
  void deliverEyes(const TxEyePositionDataEventParams& p) {
    nextEyes = p;
    eventHandler(kTxBehaviorTypeEyePositionData);
  }

  // Holds bare names, e.g. "txCommitSnapshotAsync", with no arguments.
  std::set<std::string> failing;  // call names (up to the first '(') that fail
  CallLog log;
  TxConnectionStateHandler stateHandler;
  TxAsyncDataHandler eventHandler;
  TxGazePointDataEventParams nextGaze;
  TxEyePositionDataEventParams nextEyes;

 private:
  bool record(const std::string& call) {
    log.add(call);
    // With no '(' in the call, find returns npos and substr takes the whole name, so
    // "txUninitializeEyeX" is checked as is.
    return ok(call.substr(0, call.find('(')));
  }
};

class FakeIntelliGazeRuntime : public IntelliGazeRuntime {
 public:
  MutexProbe createMutex(const std::string& name) override {
    log.add("createMutex(" + name + ")");
    // Hands back whatever probe is set, AlreadyExisted unless the test changes it.
    return probe;
  }
  void closeMutex() override { log.add("closeMutex"); }
  int32_t coInitialize() override {
    log.add("coInitialize");
    return 1;  // S_FALSE: already initialised, still a success
  }
  void coUninitialize() override { log.add("coUninitialize"); }
  int32_t coCreateInstance(const std::string& id) override {
    log.add("coCreateInstance(" + id + ")");
    return createHr;
  }
  int32_t oleRun() override {
    log.add("oleRun");
    return 0;
  }
  int32_t queryInterface(const std::string& id) override {
    log.add("queryInterface(" + id + ")");
    return 0;
  }
  void releaseUnknown() override { log.add("releaseUnknown"); }
  void releaseApi() override { log.add("releaseApi"); }
  int open(const std::string& key, const std::string& server, int serverPort,
           const std::string& client, int clientPort) override {
    log.add("open(" + key + "," + server + "," + std::to_string(serverPort) + "," + client + "," +
            std::to_string(clientPort) + ")");
    // Post-decrement refuses the first refusedOpens opens: with 2, the first two calls return 5
    // and later ones 0, while the counter keeps falling below zero.
    return refusedOpens-- > 0 ? 5 : 0;
  }
  int close() override { return result("close"); }
  int showStatusWindow(unsigned x, unsigned y, unsigned size, int opacity) override {
    return result("showStatusWindow(" + std::to_string(x) + "," + std::to_string(y) + "," +
                  std::to_string(size) + "," + std::to_string(opacity) + ")");
  }
  int hideStatusWindow() override { return result("hideStatusWindow"); }
  int dataStreaming(int on) override { return result("dataStreaming(" + std::to_string(on) + ")"); }
  int setRawDataCallback(IntelliGazeRawDataCallback cb, int reserved) override {
    callback = std::move(cb);
    return result("setRawDataCallback(" + std::to_string(reserved) + ")");
  }
  int startCalibration(int a, int b) override {
    return result("startCalibration(" + std::to_string(a) + "," + std::to_string(b) + ")");
  }

  // A raw-data record as the server sends it.
  void deliver(int32_t stamp, double x, double y) {
    // A 400-byte record filled with 0xEE, with the stamp copied to offset 0, x to 312 and y to 320
    // as raw bytes in host order.
    std::vector<uint8_t> record(400, 0xEE);
    std::memcpy(record.data(), &stamp, sizeof stamp);
    std::memcpy(record.data() + 312, &x, sizeof x);
    std::memcpy(record.data() + 320, &y, sizeof y);
    // Needs setRawDataCallback called first, or the empty callback throws.
    callback(record.data(), record.size());
  }

  MutexProbe probe = MutexProbe::AlreadyExisted;
  int32_t createHr = 0;
  int refusedOpens = 0;
  std::set<std::string> failing;
  CallLog log;
  IntelliGazeRawDataCallback callback;

 private:
  int result(const std::string& call) {
    log.add(call);
    // Gives 3 for a failing name and 0 otherwise.
    return failing.count(call.substr(0, call.find('('))) ? 3 : 0;
  }
};

// Records drawing as text lines, e.g. "rect 1.0 2.0 3.0 4.0".
class RecordingGraphics : public Graphics {
 public:
  // A fixed 1000 by 500 surface.
  int width() const override { return 1000; }
  int height() const override { return 500; }
  void setColor(Color c) override {
    ops.push_back("color " + std::to_string(c.r) + " " + std::to_string(c.g) + " " +
                  std::to_string(c.b) + " " + std::to_string(c.a));
  }
  void setFill(bool filled) override { ops.push_back(filled ? "fill" : "nofill"); }
  // Calls that record nothing leave no line, so ops only ever holds colour, fill, circle, rect and
  // text lines.
  void setLineWidth(float) override {}
  void setCircleResolution(int) override {}
  void clear(Color) override {}
  void circle(float cx, float cy, float r) override { ops.push_back("circle" + nums({cx, cy, r})); }
  void line(float, float, float, float) override {}
  void rect(float x, float y, float w, float h) override { ops.push_back("rect" + nums({x, y, w, h})); }
  void rotatedRect(float, float, float, float, float) override {}
  void polygon(const std::vector<Point>&) override {}
  void arrow(float, float, float, float, float) override {}
  ImageHandle loadImage(const std::string&, int) override { return {}; }
  void image(const ImageHandle&, float, float, float, float) override {}
  void text(FontSize, const std::string& s, float x, float y) override {
    ops.push_back("text " + s + nums({x, y}));
  }
  // Every character 10 px wide; lines 20 px apart.
  float textWidth(FontSize, const std::string& s) const override { return 10.0f * s.size(); }
  float textHeight(FontSize, const std::string&) const override { return 20.0f; }
  float lineHeight(FontSize) const override { return 20.0f; }

  // One decimal per value, each after a space: nums({1, 2.5}) gives " 1.0 2.5".
  static std::string nums(std::initializer_list<float> values) {
    std::string out;
    char buf[32];
    for (float v : values) {
      std::snprintf(buf, sizeof buf, " %.1f", v);
      out += buf;
    }
    return out;
  }

  // Lines in call order, never cleared by the fake itself.
  std::vector<std::string> ops;
};

}  // namespace sorvane::testing
