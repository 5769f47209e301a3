// Fuzzes the "chords.txt" reader: no crash, and no empty set or chord is kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/chords_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<sorvane::ChordSet> sets;
  sorvane::ConfigMessages messages;
  sorvane::parseChords(text, "chords.txt", &sets, &messages);
  for (const auto& s : sets) {
    if (s.chords.empty()) std::abort();
    for (const auto& c : s.chords)
      if (c.notes.empty()) std::abort();
  }
  return 0;
}
