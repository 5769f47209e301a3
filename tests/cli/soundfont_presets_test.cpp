// The preset list of a SoundFont, and the refusal of files that are none.

#include "cli/soundfont_presets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "soundfont_fixture.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::riffChunk;
using testing::soundFontBytes;
using testing::writeFile;

// Each test gets its own folder, named by process id, which is removed in TearDown.
class SoundFontFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvane_sf2_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes the bytes under the given name and returns the full path, which every error message
  // starts with.
  std::string file(const std::string& name, const std::string& bytes) {
    std::string p = (dir_ / name).string();
    writeFile(p, bytes);
    return p;
  }
  fs::path dir_;
};

TEST_F(SoundFontFile, ListsPresetsWithBankAndProgramButNotTheTerminalRecord) {
  // Names are padded with NUL to 20 bytes in the file. "Standard   " comes back with its trailing
  // spaces trimmed as well.
  std::string path = file("two.sf2", soundFontBytes({{"Church Organ", 0, 19}, {"Standard   ", 128, 0}}));
  std::vector<SoundFontPreset> presets;
  std::string error;
  ASSERT_TRUE(readSoundFontPresets(path, &presets, &error)) << error;
  // The final EOP record the fixture always writes is not listed: two presets, not three.
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].name, "Church Organ");
  EXPECT_EQ(presets[0].bank, 0);
  EXPECT_EQ(presets[0].program, 19);
  EXPECT_EQ(presets[1].name, "Standard");
  EXPECT_EQ(presets[1].bank, 128);
}

TEST_F(SoundFontFile, RefusesWhatIsNotASoundFontNamingTheFile) {
  const std::string good = soundFontBytes({{"Piano", 0, 0}});
  // The preset list holds 40 bytes of 'x' in place of records, which the fixture writes at 38
  // bytes each, with no final record.
  std::string badPhdr = riffChunk("RIFF", "sfbk" + riffChunk("LIST", "pdta" + riffChunk("phdr", std::string(40, 'x'))));
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"text.sf2", "just some text that is long enough", "not a SoundFont (no RIFF \"sfbk\" header)"},
      {"wave.sf2", riffChunk("RIFF", "WAVE" + riffChunk("fmt ", std::string(16, '\0'))),
       "not a SoundFont (no RIFF \"sfbk\" header)"},
      {"empty.sf2", "", "not a SoundFont (no RIFF \"sfbk\" header)"},
      {"truncated.sf2", good.substr(0, good.size() - 30),
       "not a usable SoundFont (no preset list found; the file may be truncated)"},
      {"damaged.sf2", badPhdr, "not a usable SoundFont (its preset list is damaged)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = file(c.name, c.bytes);
    std::vector<SoundFontPreset> presets;
    std::string error;
    EXPECT_FALSE(readSoundFontPresets(path, &presets, &error));
    // Every refusal starts with the file's path and a colon.
    EXPECT_EQ(error, path + ": " + c.message);
  }
  std::vector<SoundFontPreset> presets;
  std::string error;
  // A folder is refused as not a regular file before any reading.
  EXPECT_FALSE(readSoundFontPresets(dir_.string(), &presets, &error));
  EXPECT_EQ(error, dir_.string() + ": not a SoundFont (not a regular file)");
  EXPECT_FALSE(readSoundFontPresets((dir_ / "missing.sf2").string(), &presets, &error));
  // A path that does not exist gets its own message, "not found".
  EXPECT_EQ(error, (dir_ / "missing.sf2").string() + ": not found");
}

}  // namespace
}  // namespace sorvane
