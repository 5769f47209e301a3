#include "platform/devices/oscpack_source.h"

#include <array>
#include <exception>

#include <ip/IpEndpointName.h>
#include <ip/PacketListener.h>
#include <ip/UdpSocket.h>

#include "platform/ipv4.h"

namespace sorvane {

class OscpackSource::Listener final : public PacketListener {
 public:
  explicit Listener(OscPacketSink& sink) : sink_(sink) {}
  void ProcessPacket(const char* data, int size, const IpEndpointName&) override {
    if (size > 0) sink_.oscPacket(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size));
  }

 private:
  OscPacketSink& sink_;
};

OscpackSource::OscpackSource() = default;

OscpackSource::~OscpackSource() { close(); }

bool OscpackSource::open(const std::string& address, int port, OscPacketSink& sink,
                         std::string* error) {
  close();
  std::array<uint8_t, 4> ip{};
  if (!parseIpv4(address, &ip)) {
    *error = "\"" + address + "\" is not an IPv4 address";
    return false;
  }
  // oscpack marks "every interface" with an address of its own.
  const IpEndpointName endpoint = ip == std::array<uint8_t, 4>{0, 0, 0, 0}
                                      ? IpEndpointName(port)
                                      : IpEndpointName(ip[0], ip[1], ip[2], ip[3], port);
  auto listener = std::make_unique<Listener>(sink);
  try {
    socket_ = std::make_unique<UdpListeningReceiveSocket>(endpoint, listener.get());
  } catch (const std::exception& e) {  // oscpack reports a failed bind by throwing
    *error = e.what();
    while (!error->empty() && error->back() == '\n') error->pop_back();
    return false;
  }
  listener_ = std::move(listener);
  thread_ = std::thread([this] {
    try {
      socket_->Run();
    } catch (const std::exception&) {
      // A failing select ends remote control; the program goes on without it.
    }
  });
  return true;
}

void OscpackSource::close() {
  if (!socket_) return;
  socket_->AsynchronousBreak();
  if (thread_.joinable()) thread_.join();
  socket_.reset();
  listener_.reset();
}

}  // namespace sorvane
