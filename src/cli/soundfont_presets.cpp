/*
 * Reads the preset names, banks and programs of a SoundFont while loading only the "pdta" list
 * body from disk. readSoundFontPresets checks the RIFF "sfbk" header, then seeks from one
 * top-level chunk header to the next until it finds LIST "pdta". It reads that list's body into
 * memory and passes it to parsePresetData, which walks the subchunks for "phdr" and fills the
 * vector. After an odd chunk length, both walkers look for a known chunk id to decide whether a
 * pad byte follows.
 */
#include "cli/soundfont_presets.h"

#include <filesystem>
#include <fstream>

#include "cli/soundfont_sf3.h"
#include "platform/byte_io.h"

namespace sorvane {

namespace {

constexpr size_t kPresetHeaderSize = 38;            // "phdr" record
constexpr uint32_t kMaxPresetDataSize = 64u << 20;  // far above any real preset list

uint32_t le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  // The top byte is widened to uint32_t before the 24-bit shift so that a byte of 0x80 or more
  // cannot overflow a signed int.
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

std::string trimmedName(const std::string& raw) {
  // The 20-byte name field stops at its first NUL byte, or runs the whole field when it has none.
  std::string name = raw.substr(0, raw.find('\0'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return name;
}

}  // namespace

bool parsePresetData(const uint8_t* data, size_t size, std::vector<SoundFontPreset>* presets,
                     std::string* error) {
  presets->clear();
  for (size_t at = 0; at + 8 <= size;) {
    const std::string id(reinterpret_cast<const char*>(data + at), 4);
    const size_t chunk = le32(reinterpret_cast<const char*>(data + at + 4));
    // Written as a subtraction so a huge length cannot wrap the sum; the loop condition keeps size
    // - at - 8 from going below zero. A chunk running past the data ends the scan with "no preset
    // list".
    if (chunk > size - at - 8) break;
    if (id != "phdr") {
      at = nextRiffChunk(data, size, at, static_cast<uint32_t>(chunk));
      continue;
    }
    // The last record is the terminal "EOP" and names no preset.
    if (chunk % kPresetHeaderSize != 0 || chunk < 2 * kPresetHeaderSize) {
      *error = "its preset list is damaged";
      return false;
    }
    ByteReader in(data + at + 8, chunk);
    for (size_t i = 0; i + 1 < chunk / kPresetHeaderSize; ++i) {
      std::string name, rest;
      int16_t program = 0, bank = 0;
      in.getString(&name, 20);
      in.getI16(&program);
      in.getI16(&bank);
      // Reads and discards the record's remaining 14 bytes, so the next record starts exactly 38
      // bytes on.
      in.getString(&rest, kPresetHeaderSize - 24);
      // Bank and program pass through uint16_t, so a stored value reads as 0..65535 and is never
      // negative.
      presets->push_back({trimmedName(name), static_cast<uint16_t>(bank),
                          static_cast<uint16_t>(program)});
    }
    return true;
  }
  *error = "it has no preset list";
  return false;
}

bool readSoundFontPresets(const std::string& path, std::vector<SoundFontPreset>* presets,
                          std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    *error = path + ": " + (fs::exists(path, ec) ? "not a SoundFont (not a regular file)" : "not found");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  char head[12];
  if (!in.read(head, sizeof head) || std::string(head, 4) != "RIFF" ||
      std::string(head + 8, 4) != "sfbk") {
    *error = path + ": not a SoundFont (no RIFF \"sfbk\" header)";
    return false;
  }
  const uint64_t fileSize = fs::file_size(path, ec);
  uint64_t pos = 12;
  char chunk[12];
  while (pos + 12 <= fileSize && in.seekg(static_cast<std::streamoff>(pos)) &&
         in.read(chunk, sizeof chunk)) {
    const uint64_t length = le32(chunk + 4);
    if (std::string(chunk, 4) == "LIST" && std::string(chunk + 8, 4) == "pdta" && length >= 4) {
      // The "pdta" type tag is counted in length, and the loop has already read it with the
      // 12-byte header. So the stream now sits at the first subchunk, and the body is length - 4
      // bytes.
      if (length > kMaxPresetDataSize || pos + 8 + length > fileSize) break;
      std::vector<uint8_t> body(length - 4);
      if (!in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size())))
        break;
      std::string why;
      if (parsePresetData(body.data(), body.size(), presets, &why)) return true;
      *error = path + ": not a usable SoundFont (" + why + ")";
      return false;
    }
    pos += 8 + length;
    if (length & 1) {
      // The pad byte after an odd length is left out by some writers: take
      // whichever position starts a chunk.
      unsigned char probe[9] = {};
      // A short read near the end sets the stream's fail bits, so they are cleared before and
      // after the probe.
      in.clear();
      in.seekg(static_cast<std::streamoff>(pos));
      in.read(reinterpret_cast<char*>(probe), sizeof probe);
      const size_t got = static_cast<size_t>(in.gcount());
      in.clear();
      // The unpadded position is taken only when a known id starts exactly there and none starts
      // one byte later. Fewer than 9 readable bytes counts as padded.
      const bool padded = got < 9 || isSoundFontChunkId(probe + 1) || !isSoundFontChunkId(probe);
      if (padded) ++pos;
    }
  }
  *error = path + ": not a usable SoundFont (no preset list found; the file may be truncated)";
  return false;
}

}  // namespace sorvane
