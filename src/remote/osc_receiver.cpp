#include "remote/osc_receiver.h"

#include <cmath>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

constexpr const char* kButtonAddresses[] = {"/btn0", "/btn1", "/btn2", "/btn3"};

// A bridge's coordinate as a float, when it is a finite number other than 0
// (in float: a double too small for a float would read as a blink later).
bool usableCoordinate(const OscArgument& a, float* out) {
  if (!a.isNumber()) return false;
  const double v = a.number();
  if (!std::isfinite(v) || std::fabs(v) >= 1e6) return false;
  *out = static_cast<float>(v);
  return *out != 0.0f;
}

}  // namespace

OscReceiver::OscReceiver(OscSource& source, GazeSampleSink& gaze, Log log)
    : source_(source), gaze_(gaze), log_(std::move(log)) {}

OscReceiver::~OscReceiver() { close(); }

bool OscReceiver::open(const std::string& listenAddress) {
  log_("listening for osc messages on port " + std::to_string(kPort) + "\n");
  std::string error;
  if (!source_.open(listenAddress, kPort, *this, &error)) {
    log_("OSC: cannot listen on " + listenAddress + ":" + std::to_string(kPort) + " (" + error +
         "); remote buttons are off\n");
    return false;
  }
  return true;
}

void OscReceiver::close() { source_.close(); }

void OscReceiver::oscPacket(const uint8_t* data, size_t size) {
  // The receiving thread is no real-time thread, so decoding may allocate.
  std::vector<OscMessage> messages;
  std::string error;
  if (!decodeOscPacket(data, size, &messages, &error)) {
    // One line for the first: a broken sender would otherwise fill the log.
    if (malformed_.fetch_add(1, std::memory_order_relaxed) == 0) {
      log_("OSC: dropped a malformed datagram (" + error + "); later ones are dropped silently\n");
    }
    return;
  }
  for (const OscMessage& m : messages) handleMessage(m);
}

void OscReceiver::handleMessage(const OscMessage& m) {
  for (int i = 0; i < 4; ++i) {
    if (m.address == kButtonAddresses[i]) {
      if (!buttons_.push(RemoteButton{i, firstArgumentAsInt(m)})) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
      }
      return;
    }
  }
  if (m.address == "/sorvane/gaze") {
    handleGaze(m, false);
  } else if (m.address == "/sorvane/gaze/norm") {
    handleGaze(m, true);
  }
}

void OscReceiver::handleGaze(const OscMessage& m, bool normalized) {
  if (m.arguments.size() < 2) return;
  float x = 0.0f, y = 0.0f;
  if (!usableCoordinate(m.arguments[0], &x) || !usableCoordinate(m.arguments[1], &y)) {
    return;  // a blink, or nothing we can use
  }
  gaze_.publish(x, y, normalized);
}

}  // namespace sorvane
