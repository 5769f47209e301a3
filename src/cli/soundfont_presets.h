#pragma once
// The preset list of a SoundFont (SF2 or SF3): what `sorvane import-sf2`
// offers and the test that a file is a SoundFont at all. Only the RIFF
// structure and the preset headers ("phdr") are read; the sample data is
// skipped, so a large file costs a few seeks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

struct SoundFontPreset {
  std::string name;  // as stored (up to 20 bytes), trailing spaces dropped
  int bank = 0;
  int program = 0;
};

// Reads the preset headers of the file at `path`. False with a message
// naming the file in `error` when it is not a readable SoundFont.
bool readSoundFontPresets(const std::string& path, std::vector<SoundFontPreset>* presets,
                          std::string* error);

// The body of the "pdta" list (the bytes after its "pdta" type tag). False
// with a message (without a file name) when no valid "phdr" chunk is found.
bool parsePresetData(const uint8_t* data, size_t size, std::vector<SoundFontPreset>* presets,
                     std::string* error);

}  // namespace sorvane
