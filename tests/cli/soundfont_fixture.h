#pragma once
// A SoundFont small enough to write in a test: the RIFF frame, an empty
// sample chunk and a preset list. Enough for the preset reader; polyphone is
// replaced by a fake in the tests that use it.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cli/soundfont_presets.h"

namespace sorvane::testing {

inline void putU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

inline std::string riffChunk(const std::string& id, const std::string& body) {
  std::string c = id;
  putU32(c, static_cast<uint32_t>(body.size()));
  c += body;
  if (body.size() % 2 != 0) c += '\0';
  return c;
}

inline std::string presetHeaders(const std::vector<SoundFontPreset>& presets) {
  std::string phdr;
  auto record = [&](const std::string& name, int program, int bank) {
    std::string n = name.substr(0, 20);
    n.resize(20, '\0');
    phdr += n;
    phdr += static_cast<char>(program & 0xff);
    phdr += static_cast<char>(program >> 8);
    phdr += static_cast<char>(bank & 0xff);
    phdr += static_cast<char>(bank >> 8);
    phdr += std::string(14, '\0');
  };
  for (const SoundFontPreset& p : presets) record(p.name, p.program, p.bank);
  record("EOP", 0, 0);
  return riffChunk("phdr", phdr);
}

inline std::string soundFontBytes(const std::vector<SoundFontPreset>& presets) {
  std::string info = riffChunk("LIST", "INFO" + riffChunk("ifil", std::string("\2\0\1\0", 4)));
  std::string sdta = riffChunk("LIST", "sdta" + riffChunk("smpl", std::string(46, '\0')));
  std::string pdta = riffChunk("LIST", "pdta" + presetHeaders(presets));
  return riffChunk("RIFF", "sfbk" + info + sdta + pdta);
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace sorvane::testing
