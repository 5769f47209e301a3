#pragma once
// Decoding of OSC 1.0 datagrams: one message, or a bundle of messages and
// nested bundles. A datagram is taken whole or not at all: any fault (a size
// that is not a multiple of four, a string without its terminator, an
// argument past the end, an unknown type tag, an element size that does not
// fit, bundles nested too deep) rejects it with a message naming the fault,
// so a malformed datagram never acts half-way.
//
// Plain functions on a byte span; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

struct OscArgument {
  char tag = 0;        // the type tag: 'i', 'h', 'f', 'd', 'T', 'F', 's', ...
  int64_t integer = 0;  // 'i' and 'h'
  double real = 0.0;    // 'f' and 'd'
  bool isNumber() const;
  // The number as a double; 0 for arguments that are not numbers.
  double number() const;
};

struct OscMessage {
  std::string address;
  std::vector<OscArgument> arguments;  // strings, blobs and the like keep only their tag
};

inline constexpr size_t kMaxOscPacketSize = 8192;  // larger datagrams are nothing we expect
inline constexpr int kMaxOscBundleDepth = 8;

// Appends the messages of the datagram to `out` in order and returns true;
// returns false with `error` set and `out` unchanged when it is malformed.
bool decodeOscPacket(const uint8_t* data, size_t size, std::vector<OscMessage>* out,
                     std::string* error);

// The first argument read as a 32-bit integer, the way the remote buttons
// read it: integers, 64-bit integers, floats and doubles (truncated toward
// zero and held to the int32 range; NaN is 0), and booleans (1 and 0) are
// converted; a missing or non-numeric argument counts as 0.
int32_t firstArgumentAsInt(const OscMessage& message);

}  // namespace sorvane
