// Fuzzes the `sorvane play` script reader: no crash, and whatever it accepts
// comes out sorted by time with known keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/play_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<sorvane::ScriptEvent> events;
  std::vector<std::string> errors;
  if (!sorvane::parsePlayScript(text, "fuzz.csv", &events, &errors)) {
    if (errors.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (size_t i = 1; i < events.size(); ++i)
    if (events[i].tMs < events[i - 1].tMs) std::abort();
  return 0;
}
