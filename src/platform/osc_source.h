#pragma once
// The OSC receiver's device: a UDP socket that hands every datagram it
// receives to a sink. The program uses the oscpack back-end
// (platform/devices/oscpack_source.h); tests and headless runs use
// FakeOscSource, which delivers datagrams when told to.
//
// Threads: open and close from main. The sink is called on the source's own
// receiving thread (the fake: on the caller's thread), never after close()
// has returned.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

class OscPacketSink {
 public:
  virtual ~OscPacketSink() = default;
  virtual void oscPacket(const uint8_t* data, size_t size) = 0;  // [receiver]
};

class OscSource {
 public:
  virtual ~OscSource() = default;
  // Starts receiving datagrams sent to `address`:`port` (an IPv4 address;
  // "0.0.0.0" is every interface). False with `error` set when the socket
  // cannot be bound. `sink` must outlive the open source.  [main]
  virtual bool open(const std::string& address, int port, OscPacketSink& sink,
                    std::string* error) = 0;
  // Stops receiving; idempotent.  [main]
  virtual void close() = 0;
};

class FakeOscSource final : public OscSource {
 public:
  bool open(const std::string& address, int port, OscPacketSink& sink, std::string* error) override {
    if (failOpen) {
      *error = "address in use";
      return false;
    }
    openedAddress = address;
    openedPort = port;
    sink_ = &sink;
    return true;
  }
  void close() override { sink_ = nullptr; }
  bool isOpen() const { return sink_ != nullptr; }
  // Hands a datagram to the sink on the calling thread; dropped when closed.
  void deliver(const std::vector<uint8_t>& datagram) {
    if (sink_) sink_->oscPacket(datagram.data(), datagram.size());
  }

  bool failOpen = false;
  std::string openedAddress;
  int openedPort = 0;

 private:
  OscPacketSink* sink_ = nullptr;
};

}  // namespace sorvane
