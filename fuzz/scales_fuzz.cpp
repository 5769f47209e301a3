// Fuzzes the "scales.txt" reader: any text must read without a crash, and
// every scale read has exactly 36 keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/scales_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<sorvane::KeyLayout> scales;
  sorvane::ConfigMessages messages;
  sorvane::parseScales(text, "scales.txt", &scales, &messages);
  for (const auto& s : scales)
    if (s.offsets.size() != 36 || s.name.size() > 4 * 99) std::abort();
  return 0;
}
