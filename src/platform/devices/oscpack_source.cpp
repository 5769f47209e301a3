#include "platform/devices/oscpack_source.h"

#include <array>
#include <exception>

#include <ip/IpEndpointName.h>
#include <ip/PacketListener.h>
#include <ip/TimerListener.h>
#include <ip/UdpSocket.h>

#include "platform/ipv4.h"

namespace sorvane {
namespace {

// How often the receive loop looks at the stop flag. oscpack's Run() clears
// its break flag on entry, so an AsynchronousBreak that comes before the
// thread has entered Run() is lost; the timer ends the loop anyway.
constexpr int kStopCheckMs = 20;

}  // namespace

class OscpackSource::Listener final : public PacketListener, public TimerListener {
 public:
  Listener(OscPacketSink& sink, SocketReceiveMultiplexer& loop, const std::atomic<bool>& stopping)
      : sink_(sink), loop_(loop), stopping_(stopping) {}
  void ProcessPacket(const char* data, int size, const IpEndpointName&) override {
    if (size > 0) sink_.oscPacket(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size));
  }
  void TimerExpired() override {
    if (stopping_.load()) loop_.Break();
  }

 private:
  OscPacketSink& sink_;
  SocketReceiveMultiplexer& loop_;
  const std::atomic<bool>& stopping_;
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
  try {
    socket_ = std::make_unique<UdpReceiveSocket>(endpoint);
  } catch (const std::exception& e) {  // oscpack reports a failed bind by throwing
    *error = e.what();
    while (!error->empty() && error->back() == '\n') error->pop_back();
    return false;
  }
  stopping_.store(false);
  loop_ = std::make_unique<SocketReceiveMultiplexer>();
  listener_ = std::make_unique<Listener>(sink, *loop_, stopping_);
  loop_->AttachSocketListener(socket_.get(), listener_.get());
  loop_->AttachPeriodicTimerListener(kStopCheckMs, listener_.get());
  thread_ = std::thread([this] {
    try {
      loop_->Run();
    } catch (const std::exception&) {
      // A failing select ends remote control; the program goes on without it.
    }
  });
  return true;
}

void OscpackSource::close() {
  if (!socket_) return;
  stopping_.store(true);
  loop_->AsynchronousBreak();
  if (thread_.joinable()) thread_.join();
  loop_->DetachPeriodicTimerListener(listener_.get());
  loop_->DetachSocketListener(socket_.get(), listener_.get());
  loop_.reset();
  listener_.reset();
  socket_.reset();
}

}  // namespace sorvane
