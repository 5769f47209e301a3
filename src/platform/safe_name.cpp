#include "platform/safe_name.h"

namespace sorvane {

namespace {

// Length of the valid UTF-8 sequence at `s[i]`; 0 when it is none.
size_t utf8Length(const std::string& s, size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string safeInstrumentName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    // Preset names are often Latin-1: bytes that are not UTF-8 would spoil the catalog.
    const size_t n = utf8Length(name, i);
    const auto u = static_cast<unsigned char>(name[i]);
    const bool refused = n == 0 || u < 0x20 || u == 0x7f ||
                         (n == 1 && std::string("/\\:*?\"<>|").find(name[i]) != std::string::npos);
    out += refused ? std::string("_") : name.substr(i, n);
    i += n == 0 ? 1 : n;
  }
  size_t first = out.find_first_not_of(".- ");
  out = first == std::string::npos ? std::string() : out.substr(first);
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace sorvane
