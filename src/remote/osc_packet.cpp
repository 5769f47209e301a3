/*
 * Decodes one OSC datagram into a flat list of messages. decodeOscPacket checks the size cap,
 * decodeElement tells a bundle from a message by its "#bundle" tag and recurses into each sized
 * element, and decodeMessage reads the address, the type tags, then one argument per tag. Each
 * step reads through a ByteReader and stops at the first fault with a text. firstArgumentAsInt
 * turns a message's first argument into a clamped int32.
 */
#include "remote/osc_packet.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/byte_io.h"

namespace sorvane {
namespace {

constexpr char kBundleTag[] = "#bundle";  // with its terminator, eight bytes

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8.
size_t padded(size_t n) { return (n + 3) & ~size_t{3}; }

// An OSC string: bytes up to a NUL, padded with NULs to four bytes.
bool getOscString(ByteReader& in, std::string* out) {
  const uint8_t* begin = in.current();
  // Searching only the remaining bytes makes an unterminated string fail instead of reading past
  // the span.
  const void* nul = std::memchr(begin, 0, in.remaining());
  if (!nul) return false;
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - begin);
  out->assign(reinterpret_cast<const char*>(begin), length);
  // The skip covers the NUL and its padding: "/btn0" is 5 bytes, plus the NUL is 6, rounded up to
  // 8.
  return in.skip(padded(length + 1));
}

// Only 'i', 'h', 'f' and 'd' keep a value. The other kinds are stepped over so the next argument
// starts at the right offset. An unknown tag fails, since its length cannot be known.
bool getArgument(ByteReader& in, char tag, OscArgument* arg) {
  arg->tag = tag;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  std::string text;
  switch (tag) {
    case 'i':
      if (!in.getU32BE(&u32)) return false;
      // The bits read as two's complement, so 0xFFFFFFFF becomes -1.
      arg->integer = static_cast<int32_t>(u32);
      return true;
    case 'h':
      if (!in.getU64BE(&u64)) return false;
      arg->integer = static_cast<int64_t>(u64);
      return true;
    case 'f': {
      if (!in.getU32BE(&u32)) return false;
      float f;
      std::memcpy(&f, &u32, sizeof f);
      arg->real = f;
      return true;
    }
    case 'd': {
      if (!in.getU64BE(&u64)) return false;
      std::memcpy(&arg->real, &u64, sizeof arg->real);
      return true;
    }
    case 'c': case 'r': case 'm':  // char, colour, MIDI message: four bytes
      return in.skip(4);
    case 't':  // time tag
      return in.skip(8);
    case 's': case 'S':
      return getOscString(in, &text);
    case 'b':
      // A blob is a 32-bit length followed by that many bytes, padded to four.
      return in.getU32BE(&u32) && in.skip(padded(u32));
    case 'T': case 'F': case 'N': case 'I': case '[': case ']':  // no data
      return true;
    default:
      return false;
  }
}

bool decodeMessage(ByteReader& in, OscMessage* m, std::string* error) {
  if (!getOscString(in, &m->address)) {
    *error = "address without its terminator";
    return false;
  }
  if (m->address.empty() || m->address[0] != '/') {
    *error = "address does not start with '/'";
    return false;
  }
  if (in.remaining() == 0) return true;  // old senders omit the type tags of an empty message
  std::string tags;
  if (!getOscString(in, &tags) || tags.empty() || tags[0] != ',') {
    *error = "type tags missing or without their terminator";
    return false;
  }
  // Index 0 is the leading ',', so arguments start at 1.
  for (size_t i = 1; i < tags.size(); ++i) {
    OscArgument arg;
    if (!getArgument(in, tags[i], &arg)) {
      *error = std::string("argument ") + std::to_string(i) + " ('" + tags[i] + "') is malformed";
      return false;
    }
    m->arguments.push_back(arg);
  }
  return true;
}

bool decodeElement(const uint8_t* data, size_t size, int depth, std::vector<OscMessage>* out,
                   std::string* error) {
  if (size == 0 || size % 4 != 0) {
    *error = "size " + std::to_string(size) + " is not a positive multiple of 4";
    return false;
  }
  ByteReader in(data, size);
  if (size >= sizeof kBundleTag && std::memcmp(data, kBundleTag, sizeof kBundleTag) == 0) {
    // depth counts the enclosing bundles, so the recursion stays bounded.
    if (depth >= kMaxOscBundleDepth) {
      *error = "bundles nested deeper than " + std::to_string(kMaxOscBundleDepth);
      return false;
    }
    if (!in.skip(sizeof kBundleTag + 8)) {  // the tag and the time tag
      *error = "bundle without its time tag";
      return false;
    }
    while (in.remaining() > 0) {
      uint32_t elementSize = 0;
      // Checking against what is left of this bundle keeps an element from reaching past it.
      if (!in.getU32BE(&elementSize) || elementSize > in.remaining()) {
        *error = "bundle element larger than the bundle";
        return false;
      }
      if (!decodeElement(in.current(), elementSize, depth + 1, out, error)) return false;
      // The recursive call reads through its own ByteReader, so this one must be advanced past the
      // element here.
      in.skip(elementSize);
    }
    return true;
  }
  OscMessage m;
  if (!decodeMessage(in, &m, error)) return false;
  // A message must fill its element exactly.
  if (in.remaining() != 0) {
    *error = "bytes after the last argument";
    return false;
  }
  out->push_back(std::move(m));
  return true;
}

}  // namespace

bool OscArgument::isNumber() const {
  return tag == 'i' || tag == 'h' || tag == 'f' || tag == 'd';
}

double OscArgument::number() const {
  if (tag == 'i' || tag == 'h') return static_cast<double>(integer);
  if (tag == 'f' || tag == 'd') return real;
  return 0.0;
}

bool decodeOscPacket(const uint8_t* data, size_t size, std::vector<OscMessage>* out,
                     std::string* error) {
  if (size > kMaxOscPacketSize) {
    *error = "datagram of " + std::to_string(size) + " bytes is larger than " +
             std::to_string(kMaxOscPacketSize);
    return false;
  }
  // Decoding into a local list keeps `out` unchanged when a later bundle element fails after
  // earlier messages decoded.
  std::vector<OscMessage> messages;
  if (!decodeElement(data, size, 0, &messages, error)) return false;
  for (OscMessage& m : messages) out->push_back(std::move(m));
  return true;
}

int32_t firstArgumentAsInt(const OscMessage& message) {
  if (message.arguments.empty()) return 0;
  const OscArgument& a = message.arguments.front();
  // 'T' counts as 1; 'F' and every non-number fall to 0 below.
  if (a.tag == 'T') return 1;
  if (!a.isNumber()) return 0;
  const double v = a.number();
  if (std::isnan(v)) return 0;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  // Clamping comes before the cast, because converting an out-of-range double is undefined. In
  // range the cast truncates toward zero: 3.9 gives 3, -2.7 gives -2, and 3e9 gives 2147483647.
  if (v <= kMin) return std::numeric_limits<int32_t>::min();
  if (v >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace sorvane
