/*
 * Parses a dotted IPv4 address into four bytes, one decimal field at a time with std::from_chars.
 */
#include "platform/ipv4.h"

#include <charconv>

namespace sorvane {

bool parseIpv4(const std::string& text, std::array<uint8_t, 4>* out) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    if (p == end || *p < '0' || *p > '9') return false;  // from_chars would take a sign
    unsigned v = 0;
    auto [next, ec] = std::from_chars(p, end, v);
    // More than three digits ("0001") or a value over 255 fails; any trailing text fails at the
    // end.
    if (ec != std::errc() || next - p > 3 || v > 255) return false;
    (*out)[i] = static_cast<uint8_t>(v);
    p = next;
  }
  return p == end;
}

}  // namespace sorvane
