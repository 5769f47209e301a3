// SF3 SoundFonts: the compressed samples decoded into a plain SF2 the
// converter reads, and the RIFF walk that tolerates a missing pad byte.

#include "cli/soundfont_sf3.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/inspect.h"
#include "cli/soundfont_presets.h"
#include "soundfont_fixture.h"
#include "sound/sample_data.h"
#include "sound/sample_file.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::presetHeaders;
using testing::putU32;
using testing::riffChunk;
using testing::writeFile;

std::string readFile(const fs::path& p) {
  std::ostringstream s;
  s << std::ifstream(p, std::ios::binary).rdbuf();
  return s.str();
}

uint32_t le32(const std::string& s, size_t at) {
  const auto* u = reinterpret_cast<const unsigned char*>(s.data() + at);
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

// Builds one 46-byte SF2 sample-header record: the name cut or padded with zero bytes to 20, then
// start, end, loop start, loop end and a 48000 rate as five 32-bit fields, then pitch, correction
// and a 16-bit link, and finally the 16-bit type, low byte first.
std::string sampleHeader(const std::string& name, uint32_t start, uint32_t end, uint32_t loopStart, uint32_t loopEnd,
                         uint16_t type) {
  std::string r = name.substr(0, 20);
  r.resize(20, '\0');
  for (uint32_t v : {start, end, loopStart, loopEnd, 48000u}) putU32(r, v);
  r += std::string("\x3c\0\0\0", 4);  // pitch 60, correction 0, link 0
  r += static_cast<char>(type & 0xff);
  r += static_cast<char>(type >> 8);
  return r;
}

// An SF3 like the ones in the wild: one Ogg Vorbis sample of odd length and
// no pad byte after the sample chunk and its list.
std::string sf3Bytes(const std::string& ogg, uint32_t loopStart, uint32_t loopEnd) {
  // Writes a chunk's id and size followed by its body with no pad byte, even when the body's
  // length is odd.
  auto unpadded = [](const std::string& id, const std::string& body) {
    std::string c = id;
    putU32(c, static_cast<uint32_t>(body.size()));
    return c + body;
  };
  // The ifil version is two 16-bit values, 3 and 1, which inspect reports as "SoundFont 3.1".
  std::string info = riffChunk("LIST", "INFO" + riffChunk("ifil", std::string("\3\0\1\0", 4)));
  // The smpl body is the odd-length Ogg data, and the sdta list around it is odd as well, so
  // neither chunk is followed by the pad byte the RIFF reader must do without.
  std::string sdta = unpadded("LIST", "sdta" + unpadded("smpl", ogg));
  // In the compressed file, end is the Ogg byte count, not a frame count. Type 0x11 carries the
  // compressed bit that decompression clears to leave 0x01, and the zeroed "EOS" record ends the
  // list.
  std::string shdr = sampleHeader("Sine", 0, static_cast<uint32_t>(ogg.size()), loopStart, loopEnd, 0x11) +
                     sampleHeader("EOS", 0, 0, 0, 0, 0);
  // A single preset, bank 0 program 80, which inspect lists as "0:80 Sine Lead".
  std::string pdta = riffChunk("LIST", "pdta" + presetHeaders({{"Sine Lead", 0, 80}}) +
                                           riffChunk("pbag", std::string(8, '\0')) + riffChunk("shdr", shdr));
  return riffChunk("RIFF", "sfbk" + info + sdta + pdta);
}

class Sf3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvane_sf3_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ogg_ = readFile(fs::path(SORVANE_TEST_DATA) / "sound/sine48k.ogg");
    // An ASSERT in SetUp ends the test before its body runs, so an even-length fixture cannot
    // silently skip the missing-pad case.
    ASSERT_EQ(ogg_.size() % 2, 1u) << "the fixture must have an odd length to need a pad byte";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string ogg_;
};

TEST_F(Sf3Test, CompressedSamplesAreDecodedIntoAPlainSoundFont) {
  const std::string sf3 = (dir_ / "x.sf3").string(), sf2 = (dir_ / "x.sf2").string();
  writeFile(sf3, sf3Bytes(ogg_, 100, 2000));
  std::vector<SoundFontPreset> presets;
  std::string error;
  // Presets are read straight from the SF3, before any decoding.
  ASSERT_TRUE(readSoundFontPresets(sf3, &presets, &error)) << error;
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].name, "Sine Lead");
  EXPECT_TRUE(isCompressedSoundFont(sf3));
  std::ostringstream shown, why;
  ASSERT_EQ(runInspect({sf3}, shown, why), 0) << why.str();
  EXPECT_EQ(shown.str(), "SoundFont 3.1: 1 presets in 1 bank, 1 samples (1 Ogg Vorbis compressed)\n  0:80 Sine Lead\n"
                         "import one with: sorvane import-sf2 " + sf3 + " --preset BANK:PROGRAM\n");

  std::vector<int> progress;
  // The callback packs each (done, total) pair into done*10+total, so the expected vector allows
  // exactly one call with that packed value.
  ASSERT_TRUE(decompressSoundFont(sf3, sf2, &error, [&](int done, int total) { progress.push_back(done * 10 + total); }))
      << error;
  EXPECT_EQ(progress, (std::vector<int>{12}));
  EXPECT_FALSE(isCompressedSoundFont(sf2));
  ASSERT_TRUE(readSoundFontPresets(sf2, &presets, &error)) << error;
  EXPECT_EQ(presets[0].name, "Sine Lead");

  // Decoding the same Ogg on its own gives the reference frame count and samples that the
  // converted file is checked against.
  SampleFile decoded;
  ASSERT_TRUE(decoded.loadFromMemory(reinterpret_cast<const uint8_t*>(ogg_.data()), ogg_.size(), "ogg", "sine"));
  const uint32_t frames = static_cast<uint32_t>(decoded.frameCount());
  const std::string out = readFile(sf2);
  const size_t smpl = out.find("smpl");
  ASSERT_NE(smpl, std::string::npos);
  // The smpl size is in bytes at two per 16-bit mono frame, so 48000 decoded frames would give
  // (48000+46)*2 = 96092.
  EXPECT_EQ(le32(out, smpl + 4), (frames + 46) * 2) << "the samples and their 46 zero frames";
  // Checks the first, middle and last frames, so an offset or truncation shows at one end or the
  // other.
  for (uint32_t f : {0u, frames / 2, frames - 1}) {
    const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(out[smpl + 8 + 2 * f]) |
                                           static_cast<uint8_t>(out[smpl + 9 + 2 * f]) << 8);
    EXPECT_EQ(v, decoded.buffer()->channel<int16_t>(0)[f]) << f;
  }
  const size_t shdr = out.find("shdr");
  ASSERT_NE(shdr, std::string::npos);
  // Skipping the 8-byte id and size reaches the first record: start at +20, end at +24, loop
  // points at +28 and +32, type at +44, and the next record's name at +46.
  const size_t rec = shdr + 8;
  EXPECT_EQ(le32(out, rec + 20), 0u);
  // End is now the decoded frame count instead of the Ogg byte count.
  EXPECT_EQ(le32(out, rec + 24), frames);
  EXPECT_EQ(le32(out, rec + 28), 100u) << "loop points count from the sample's start";
  EXPECT_EQ(le32(out, rec + 32), 2000u);
  EXPECT_EQ(static_cast<uint8_t>(out[rec + 44]), 0x01) << "no longer marked compressed";
  EXPECT_EQ(out.substr(rec + 46, 3), "EOS");
}

TEST_F(Sf3Test, ABrokenSampleIsNamed) {
  const std::string sf3 = (dir_ / "bad.sf3").string();
  std::string broken = ogg_;
  // Overwriting the first 64 bytes destroys the Ogg header, so decoding this sample fails.
  for (size_t i = 0; i < 64; ++i) broken[i] = 'x';
  writeFile(sf3, sf3Bytes(broken, 0, 0));
  std::string error;
  EXPECT_FALSE(decompressSoundFont(sf3, (dir_ / "bad.sf2").string(), &error));
  EXPECT_NE(error.find("sample \"Sine\""), std::string::npos) << error;
  // A failed conversion must leave no partial SF2 behind.
  EXPECT_FALSE(fs::exists(dir_ / "bad.sf2"));
}

}  // namespace
}  // namespace sorvane
