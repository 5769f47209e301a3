#pragma once
// The OSC receiver's socket on oscpack: binds a UDP socket and runs
// oscpack's receive loop on a thread of its own, handing each datagram to the
// sink as raw bytes (decoding stays in the core, where it is fuzzed).
//
// Owned by the application. open and close on main; the sink is called on
// the receiving thread, and not after close() has returned.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/osc_source.h"

class UdpReceiveSocket;
class SocketReceiveMultiplexer;

namespace sorvane {

class OscpackSource final : public OscSource {
 public:
  OscpackSource();
  ~OscpackSource() override;
  bool open(const std::string& address, int port, OscPacketSink& sink, std::string* error) override;
  void close() override;

 private:
  class Listener;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<UdpReceiveSocket> socket_;
  std::unique_ptr<SocketReceiveMultiplexer> loop_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace sorvane
