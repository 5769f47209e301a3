// Fuzzes the OSC receiver's handling of datagrams: no crash, buttons stay
// 0..3, and a published gaze sample is finite and never a blink's zero.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gaze/gaze_feed.h"
#include "remote/osc_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sorvane::FakeOscSource source;
  sorvane::GazeFeed feed;
  sorvane::OscReceiver receiver(source, feed, [](const std::string&) {});
  receiver.oscPacket(data, size);
  sorvane::RemoteButton b;
  while (receiver.takeButton(&b))
    if (b.index < 0 || b.index > 3) std::abort();
  if (feed.active()) {
    sorvane::GazeFeedSample s = feed.sample();
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || s.x == 0.0f || s.y == 0.0f) std::abort();
  }
  return 0;
}
