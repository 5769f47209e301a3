#pragma once
// The OSC receiver: remote buttons and a gaze bridge over UDP.
//
//   "/btn0" .. "/btn3" N      a remote button with its first argument read
//                             as an integer (1 is a press); queued as a
//                             RemoteButton for MyThread's OSC poll, which
//                             turns presses into commands
//   "/sorvane/gaze X Y"       a gaze sample in screen pixels
//   "/sorvane/gaze/norm X Y"  a gaze sample in 0..1 of the screen
//
// Gaze samples go to a GazeSampleSink: in the program the GazeFeed of the
// gaze input, which takes them like a vendor tracker's. A sample with a
// coordinate exactly 0, or one that is not a finite number, is a blink
// (bridges send zeros or NaN when the eyes are lost) and is dropped, as the
// IntelliGaze connector drops its zero samples.
// Malformed datagrams are dropped whole and counted.
//
// Owned by the application; lives from catalog load to exit. Threads: open
// and close on main; oscPacket on the source's receiving thread (the only
// producer); takeButton by one consumer (MyThread's OSC poll); the counters
// from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/bounded_queue.h"
#include "platform/gaze_sample_sink.h"
#include "platform/osc_source.h"
#include "remote/osc_packet.h"

namespace sorvane {

struct RemoteButton {
  int index = 0;  // 0..3 for "/btn0" .. "/btn3"
  int value = 0;  // the first argument as an integer
  bool pressed() const { return value == 1; }
};

class OscReceiver final : public OscPacketSink {
 public:
  static constexpr int kPort = 12345;
  // Only this machine, unless "settings.txt" opens it with "oscListenAddress".
  static constexpr const char* kDefaultListenAddress = "127.0.0.1";
  // Presses wait here while free play leaves them unread; past this many the
  // newest are dropped.
  static constexpr size_t kQueueCapacity = 256;

  using Log = std::function<void(const std::string&)>;

  // `source` and `gaze` must outlive the receiver.
  OscReceiver(OscSource& source, GazeSampleSink& gaze, Log log);
  ~OscReceiver() override;
  OscReceiver(const OscReceiver&) = delete;
  OscReceiver& operator=(const OscReceiver&) = delete;

  // Prints "listening for osc messages on port 12345" and binds to
  // `listenAddress`; a failure is logged and the program goes on without
  // remote control.  [main]
  bool open(const std::string& listenAddress = kDefaultListenAddress);
  void close();  // [main]

  // The oldest waiting button message, if any.  [MyThread]
  bool takeButton(RemoteButton* button) { return buttons_.pop(*button); }

  uint64_t malformedPackets() const { return malformed_.load(std::memory_order_relaxed); }  // [any]
  uint64_t droppedButtons() const { return dropped_.load(std::memory_order_relaxed); }      // [any]

  void oscPacket(const uint8_t* data, size_t size) override;  // [receiver]

 private:
  void handleMessage(const OscMessage& m);
  void handleGaze(const OscMessage& m, bool normalized);

  OscSource& source_;
  GazeSampleSink& gaze_;
  Log log_;
  BoundedQueue<RemoteButton, kQueueCapacity> buttons_;
  std::atomic<uint64_t> malformed_{0};
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace sorvane
