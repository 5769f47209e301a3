// Fuzzes the "settings.txt" reader: no crash, and controller numbers stay MIDI.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/text_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sorvane::TextSettings s;
  sorvane::ConfigMessages messages;
  sorvane::parseTextSettings(text, "settings.txt", &s, &messages);
  for (int cc : s.midiccDistance)
    if (cc < 0 || cc > 127) std::abort();
  return 0;
}
