#pragma once
// SoundFonts whose samples are compressed (SF3: Ogg Vorbis streams in the
// sample chunk, marked by bit 4 of each sample header's type). The converter
// the import uses reads only plain SF2, so the import first writes a copy
// with every sample decoded to 16-bit PCM: the same presets, instruments and
// generators byte for byte, new sample headers pointing into the new sample
// chunk (an SF3's loop points count from its sample's own start), and 46
// zero frames after each sample as SF2 asks.
//
// The RIFF walk tolerates a missing pad byte after an odd-length chunk (some
// SF3 writers leave it out). Runs on the calling thread.

#include <functional>
#include <string>

namespace sorvane {

// True when `path` is a SoundFont with at least one compressed sample. False
// for a plain SF2 and for anything unreadable (the preset reader then says why).
bool isCompressedSoundFont(const std::string& path);

// What `sorvane inspect` shows of a SoundFont.
struct SoundFontSummary {
  int versionMajor = 0, versionMinor = 0;  // "ifil": 2 for SF2, 3 for SF3
  std::string name;                        // "INAM"
  int samples = 0;                         // sample headers, the terminal one left out
  int compressedSamples = 0;
};
// False with a message naming the file when it is no readable SoundFont.
bool readSoundFontSummary(const std::string& path, SoundFontSummary* summary, std::string* error);

// Called after each sample with the count done and the total.
using SampleProgress = std::function<void(int done, int total)>;

// Writes `to` as the SF2 form of `from`. False with a message naming the file
// (and the sample, when one cannot be decoded) in *error.
bool decompressSoundFont(const std::string& from, const std::string& to, std::string* error,
                         const SampleProgress& progress = {});

// True for the four bytes of a chunk id that SoundFonts use.
bool isSoundFontChunkId(const unsigned char* p);

// The offset of the chunk after the one at `at` (id, length, body): after its
// pad byte when the length is odd, unless a known chunk id starts one byte
// earlier and none at the padded place.
size_t nextRiffChunk(const unsigned char* data, size_t size, size_t at, uint32_t length);

}  // namespace sorvane
