/*
 * put32 and putVarLen write the format's fixed and variable-length integers. TrackBytes chains
 * calls that each append one event to its data, and smf wraps a header and each track's bytes into
 * chunks.
 */
#pragma once
// Builds Standard MIDI File bytes in tests: tracks from raw event bytes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sorvane::test {

using Bytes = std::vector<uint8_t>;

// Writes v most significant byte first, so 6 becomes 00 00 00 06.
inline void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// Collects 7-bit groups from lowest to highest, then writes them highest first with bit 7 set on
// every byte but the last. For 480, tmp holds 0x60 then 0x03, and the output is 0x83 0x60. The do
// loop turns 0 into the single byte 0x00.
inline void putVarLen(Bytes& b, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  do {
    tmp[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n--) b.push_back(static_cast<uint8_t>(tmp[n] | (n ? 0x80 : 0)));
}

// Events of one track, written in order.
struct TrackBytes {
  Bytes data;
  TrackBytes& raw(std::initializer_list<uint8_t> bytes) {
    data.insert(data.end(), bytes);
    return *this;
  }
  TrackBytes& name(uint32_t delta, const std::string& text) { return meta(delta, 3, text); }
  TrackBytes& meta(uint32_t delta, uint8_t type, const std::string& text) {
    putVarLen(data, delta);
    data.push_back(0xFF);
    data.push_back(type);
    putVarLen(data, static_cast<uint32_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    return *this;
  }
  // Only the low 24 bits of microsPerQuarter are written, highest first.
  TrackBytes& tempo(uint32_t delta, uint32_t microsPerQuarter) {
    putVarLen(data, delta);
    data.insert(data.end(), {0xFF, 0x51, 0x03});
    for (int s = 16; s >= 0; s -= 8) data.push_back(static_cast<uint8_t>(microsPerQuarter >> s));
    return *this;
  }
  // note and velocity are cut to one byte each. The status byte is fixed, so every note lands on
  // the first channel.
  TrackBytes& on(uint32_t delta, int note, int velocity = 100) {
    putVarLen(data, delta);
    data.insert(data.end(), {0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)});
    return *this;
  }
  TrackBytes& off(uint32_t delta, int note) {
    putVarLen(data, delta);
    data.insert(data.end(), {0x80, static_cast<uint8_t>(note), 0});
    return *this;
  }
  // Notes in sequence: each lasts `len` ticks after a gap of `gap` ticks.
  TrackBytes& notes(std::initializer_list<int> keys, uint32_t len, uint32_t gap = 0) {
    for (int k : keys) on(gap, k).off(len, k);
    return *this;
  }
};

inline Bytes smf(int format, uint16_t division, std::initializer_list<TrackBytes> tracks) {
  // The header is 14 bytes. The track count fills only its low byte, and division is written high
  // byte first.
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0,
             static_cast<uint8_t>(tracks.size()), static_cast<uint8_t>(division >> 8),
             static_cast<uint8_t>(division)};
  for (const TrackBytes& t : tracks) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    Bytes d = t.data;
    // Each chunk gets a closing end-of-track meta event at delta 0, so the length written below
    // includes those four extra bytes.
    d.insert(d.end(), {0x00, 0xFF, 0x2F, 0x00});
    put32(b, static_cast<uint32_t>(d.size()));
    b.insert(b.end(), d.begin(), d.end());
  }
  return b;
}

}  // namespace sorvane::test
