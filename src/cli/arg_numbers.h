#pragma once
// Numbers in command-line arguments: the whole argument must be the number.

#include <charconv>
#include <cmath>
#include <string>

namespace sorvane {

// A finite decimal number; a leading '+' is allowed.
inline bool parseDouble(const std::string& s, double& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

template <typename Int>
bool parseInt(const std::string& s, Int& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace sorvane
