#pragma once
// Dotted IPv4 addresses ("127.0.0.1"), parsed without asking a name server.

#include <array>
#include <cstdint>
#include <string>

namespace sorvane {

// True when `text` is exactly four decimal numbers 0..255 joined by dots.
bool parseIpv4(const std::string& text, std::array<uint8_t, 4>* out);

}  // namespace sorvane
