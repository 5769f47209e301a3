#pragma once
// The seam between IntelliGazeConnector and the IntelliGaze server. It is
// shaped like the calls the connector makes: the named-mutex probe, COM set-up
// and object creation, and the IEtApi methods it uses (the slot numbers of the
// dual interface are noted at each). COM calls return an HRESULT (>= 0 is
// success); IEtApi methods return their out-result (0 is success).
//
// On this platform no server exists: makePlatformIntelliGazeRuntime() returns
// one whose mutex probe finds no server, so the connector reports "not
// running". Tests use fakes.
//
// Threads: the connector calls from main; the server calls the raw-data
// callback on its own thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sorvane {

// The raw-data record as the server passes it: `size` bytes at `record`.
using IntelliGazeRawDataCallback = std::function<void(const uint8_t* record, size_t size)>;

constexpr const char* kIntelliGazeMutexName = "Local\\AleaIntelliGaze30";
constexpr const char* kIntelliGazeClassId = "{49CBD30C-3E4F-3206-80F2-B660302E644C}";
constexpr const char* kIntelliGazeInterfaceId = "{8F8C391C-DFB1-361E-ADED-EC7E42B02B49}";
constexpr int kIntelliGazeServerPort = 27412;
constexpr int kIntelliGazeClientPort = 27413;
constexpr int kIntelliGazeStatusWindowOpacity = 50;

class IntelliGazeRuntime {
 public:
  virtual ~IntelliGazeRuntime() = default;

  enum class MutexProbe {
    CreateFailed,    // the mutex could not be created
    Created,         // created anew: no server holds it
    AlreadyExisted,  // the server holds it: the server is running
  };
  // Creates the named mutex (not initially owned) and keeps its handle.
  virtual MutexProbe createMutex(const std::string& name) = 0;
  virtual void closeMutex() = 0;

  virtual int32_t coInitialize() = 0;
  virtual void coUninitialize() = 0;
  // The server object: any context, asking for IUnknown.
  virtual int32_t coCreateInstance(const std::string& classId) = 0;
  virtual int32_t oleRun() = 0;
  // Queries the IEtApi interface from the IUnknown; on success the api exists.
  virtual int32_t queryInterface(const std::string& interfaceId) = 0;
  virtual void releaseUnknown() = 0;
  virtual void releaseApi() = 0;  // no-op without an api

  // IEtApi. Only called while an api exists.
  virtual int open(const std::string& applicationKey, const std::string& serverAddress,
                   int serverPort, const std::string& clientAddress, int clientPort) = 0;  // 7
  virtual int close() = 0;                                                                 // 10
  virtual int showStatusWindow(unsigned x, unsigned y, unsigned size, int opacity) = 0;   // 20
  virtual int hideStatusWindow() = 0;                                                      // 21
  virtual int dataStreaming(int on) = 0;                                                   // 22
  virtual int setRawDataCallback(IntelliGazeRawDataCallback callback, int reserved) = 0;   // 56
  virtual int startCalibration(int a, int b) = 0;                                          // 77
};

// The runtime of this platform: no server is ever found.
std::unique_ptr<IntelliGazeRuntime> makePlatformIntelliGazeRuntime();

}  // namespace sorvane
