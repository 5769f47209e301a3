// A file the user names on the command line may be a folder or a device that
// never ends: every kind `inspect` and `render` read must refuse it with a
// message naming it, never abort, hang or read without end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/inspect.h"
#include "cli/render.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

class UnreadableInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvane_unreadable_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder");
    fs::create_directories(dir_ / "zero");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // `name` as an empty folder, and as a link to /dev/zero.
  std::vector<std::string> badForms(const std::string& name) const {
    const fs::path folder = dir_ / "folder" / name, zero = dir_ / "zero" / name;
    fs::create_directories(folder);
    fs::create_symlink("/dev/zero", zero);
    return {folder.string(), zero.string()};
  }
  std::string goodSfz() const {
    const fs::path p = dir_ / "ok.sfz";
    std::ofstream(p) << "<region> sample=missing.wav\n";
    return p.string();
  }

  fs::path dir_;
};

TEST_F(UnreadableInputs, InspectRefusesEveryKindAsAFolderOrDevZero) {
  const char* names[] = {"song.mid", "song.kar", "lesson.csv", "lesson.xml", "piano.sfz", "tone.wav",
                         "tone.flac", "tone.aiff", "tone.ogg", "SorvaneSettings.dat", "scales.txt",
                         "chords.txt", "settings.txt"};
  for (const char* name : names) {
    for (const std::string& path : badForms(name)) {
      SCOPED_TRACE(path);
      std::ostringstream out, err;
      EXPECT_NE(runInspect({path}, out, err), 0);
      EXPECT_NE((out.str() + err.str()).find(path), std::string::npos) << out.str() << err.str();
    }
  }
}

TEST_F(UnreadableInputs, RenderRefusesAFolderOrDevZeroAsInstrumentOrMidiFile) {
  const std::string out = (dir_ / "out.wav").string();
  struct Case {
    const char* name;
    bool asInstrument;  // else as the MIDI file
  } cases[] = {{"piano.sfz", true}, {"song.mid", false}};
  for (const Case& c : cases) {
    for (const std::string& path : badForms(c.name)) {
      SCOPED_TRACE(path);
      const std::vector<std::string> args =
          c.asInstrument ? std::vector<std::string>{"--instrument", path, "--notes", "60:0:1:100", "--out", out}
                         : std::vector<std::string>{"--instrument", goodSfz(), "--midi", path, "--out", out};
      std::ostringstream o, e;
      EXPECT_NE(runRender(args, o, e), 0);
      EXPECT_NE(e.str().find(path), std::string::npos) << e.str();
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

}  // namespace
}  // namespace sorvane
