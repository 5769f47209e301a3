// Feeds arbitrary bytes to the SoundFont preset reader, both as the body of a
// "pdta" list and as a whole file. Seeds: fuzz/corpus/soundfont_presets.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/soundfont_presets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorvane;
  std::vector<SoundFontPreset> presets;
  std::string error;
  parsePresetData(data, size, &presets, &error);

  static const std::string path = "/tmp/sorvane_sf2_fuzz_" + std::to_string(::getpid()) + ".sf2";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    readSoundFontPresets(path, &presets, &error);
  }
  return 0;
}
