#pragma once
// Builds OSC datagrams byte by byte for the tests, so that each test can
// show exactly which bytes are wrong.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sorvane::testing {

class OscBytes {
 public:
  OscBytes& str(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    do bytes.push_back(0);
    while (bytes.size() % 4 != 0);
    return *this;
  }
  OscBytes& i32(int32_t v) { return be(static_cast<uint32_t>(v), 4); }
  OscBytes& i64(int64_t v) { return be(static_cast<uint64_t>(v), 8); }
  OscBytes& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return be(u, 4);
  }
  OscBytes& f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return be(u, 8);
  }
  OscBytes& raw(const std::vector<uint8_t>& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // A bundle element: its size, then its bytes.
  OscBytes& element(const OscBytes& e) { return i32(static_cast<int32_t>(e.bytes.size())).raw(e.bytes); }
  OscBytes& bundleHead() { return str("#bundle").i64(1); }

  std::vector<uint8_t> bytes;

 private:
  OscBytes& be(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

inline std::vector<uint8_t> oscInt(const std::string& address, int32_t v) {
  return OscBytes().str(address).str(",i").i32(v).bytes;
}

}  // namespace sorvane::testing
