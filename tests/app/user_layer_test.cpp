// The user's own layer over the shipped files, through the whole program:
// a settings file in the user folder, and songs made with import-midi in the
// user data folder, found in the catalog and played.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_probe.h"
#include "app/headless_runner.h"
#include "cli/bot.h"
#include "cli/import_midi.h"
#include "cli/inspect.h"
#include "songs/midi_bytes.h"
#include "songs/song_catalog.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 1366, kH = 768;

class UserLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("sorvane_user_layer_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_ / "config");
    fs::create_directories(home_ / "data");
  }
  void TearDown() override { fs::remove_all(home_); }

  PlayRun makeRun(std::vector<ScriptEvent> script = {}) const {
    PlayRun run;
    run.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
    run.folders.user = (home_ / "config").string() + "/";
    run.folders.userData = (home_ / "data").string() + "/";
    run.script = std::move(script);
    run.keepTake = false;
    return run;
  }
  void write(const fs::path& p, const std::string& text) const {
    std::ofstream(p, std::ios::binary) << text;
  }
  // An outside MIDI file: a conductor track, then "Piano" and "Bass"; none is named "eye".
  fs::path outsideMidi() const {
    using test::TrackBytes;
    const test::Bytes b = test::smf(1, 480,
                                    {TrackBytes().name(0, "Conductor").tempo(0, 500000),
                                     TrackBytes().name(0, "Piano").notes({60, 62, 64, 65, 67}, 480),
                                     TrackBytes().name(0, "Bass").notes({36, 43}, 960)});
    const fs::path p = home_ / "Little Tune.mid";
    write(p, std::string(b.begin(), b.end()));
    return p;
  }
  int importMidi(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) const {
    std::ostringstream o, e;
    const int status = runImportMidi(args, o, e, (home_ / "data").string() + "/");
    if (out) *out = o.str();
    if (err) *err = e.str();
    return status;
  }
  static ScriptEvent click(int64_t t, float fx, float fy) {
    ScriptEvent e;
    e.tMs = t;
    e.kind = ScriptEventKind::Click;
    e.x = fx * kW;
    e.y = fy * kH;
    return e;
  }

  fs::path home_;
};

// Keys the user's file gives win; the others stay as shipped; a bad value in
// the user's file is reported with its file and line and keeps the shipped one.
TEST_F(UserLayerTest, TheUserSettingsFileOverridesOnlyTheKeysItGives) {
  write(home_ / "config" / "settings.txt",
        "# mine\nfixationDispersion 21\nbackgroundcolor 10 20 30\noscListenAddress not-an-address\n");
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(makeRun(), g);
  session.advanceTo(100);
  EXPECT_EQ(AppProbe(session.app()).gaze().filter().dispersion(), 21);
  EXPECT_EQ(AppProbe(session.app()).gaze().filter().blinkIgnoreTime(), 150) << "shipped value kept";
  const PlayReport& r = session.finish();
  const std::string user = "<user folder>/settings.txt";  // the report hides the scratch folder
  auto has = [&r](const std::string& line) { return std::find(r.log.begin(), r.log.end(), line) != r.log.end(); };
  EXPECT_TRUE(has(user + ":4: value of \"oscListenAddress\" is not valid; default kept"));
  EXPECT_TRUE(has(user + ": sets fixationDispersion, backgroundcolor"));
}

TEST_F(UserLayerTest, ImportMidiMakesASongWithTheChosenMelodyThatTheCatalogShowsAndPlays) {
  const fs::path midi = outsideMidi();
  std::ostringstream text, err;
  ASSERT_EQ(runInspect({midi.string()}, text, err), 0) << err.str();
  EXPECT_NE(text.str().find("no track is named \"eye\", so track 0 is the melody (0 notes)"), std::string::npos)
      << text.str();

  std::string out, why;
  EXPECT_EQ(importMidi({midi.string()}, &out, &why), 2) << "two tracks have notes: the user must choose";
  EXPECT_NE(why.find("track 1 \"Piano\": 5 notes"), std::string::npos) << why;
  EXPECT_EQ(importMidi({midi.string(), "--melody-track", "3"}, &out, &why), 2);
  EXPECT_NE(why.find("has no track 3"), std::string::npos) << why;
  ASSERT_EQ(importMidi({midi.string(), "--melody-track", "1"}, &out, &why), 0) << why;
  const fs::path song = home_ / "data" / "catalog" / "Little Tune.xml";
  ASSERT_TRUE(fs::exists(song));
  EXPECT_EQ(importMidi({midi.string(), "--melody-track", "2"}, &out, &why), 1) << "nothing replaced unasked";
  EXPECT_NE(why.find("--force"), std::string::npos) << why;

  std::ostringstream imported;
  ASSERT_EQ(runInspect({(home_ / "data" / "catalog" / "Little Tune.mid").string()}, imported, err), 0) << err.str();
  EXPECT_NE(imported.str().find("track 1 \"eye\""), std::string::npos) << imported.str();
  EXPECT_EQ(imported.str().find("no track is named"), std::string::npos);

  // The same file copied in by hand, without an "eye" track: the catalog says so on its button.
  fs::copy_file(midi, home_ / "data" / "catalog" / "raw.mid");
  write(home_ / "data" / "catalog" / "raw.xml", "<song><midiFile>raw.mid</midiFile><title>Raw</title></song>");

  // The catalog lists the user's folder after the shipped ones; entering it
  // and choosing the song loads it.
  const std::string root = std::string(SORVANE_RESOURCE_DIR) + "/catalog";
  SongCatalog catalog(root, (home_ / "data" / "catalog").string());
  catalog.buildRoot();
  ASSERT_FALSE(catalog.entries().empty());
  const CatalogEntry mine = catalog.entries().back();
  EXPECT_EQ(mine.label, SongCatalog::kUserFolderLabel);
  catalog.selectEntry(static_cast<int>(catalog.entries().size()) - 1);
  ASSERT_EQ(catalog.select(), SongCatalog::Action::EnteredFolder);
  ASSERT_EQ(catalog.entries().size(), 2u);
  const CatalogEntry entry = catalog.entries()[0];
  EXPECT_EQ(entry.label, "Little Tune");
  EXPECT_EQ(catalog.entries()[1].label, std::string("Raw") + SongCatalog::kNoMelodyMark);
  const float selectX = 0.93f, selectY = 0.12f;
  HeadlessGraphics g(kW, kH);
  const PlayReport r = [&] {
    HeadlessSession s(makeRun({click(100, 0.06f, 0.89f), click(300, mine.centreX, mine.centreY),
                               click(500, selectX, selectY), click(700, entry.centreX, entry.centreY),
                               click(900, selectX, selectY)}),
                      g);
    s.advanceTo(1500);
    return s.finish();
  }();
  EXPECT_EQ(fs::path(r.loadedSong), song);

  // Played by a player who looks at each melody note on time: the piano's notes.
  const std::string script = (home_ / "bot.csv").string();
  std::ostringstream botOut, botErr;
  ASSERT_EQ(runBot({"--exercise", song.string(), "--mode", "rhythm", "--out", script, "--noise-px", "0",
                    "--blink-every-s", "0", "--seed", "1"},
                   botOut, botErr),
            0)
      << botErr.str();
  std::ifstream in(script);
  std::stringstream scriptText;
  scriptText << in.rdbuf();
  PlayRun run = makeRun();
  std::vector<std::string> problems;
  ASSERT_TRUE(parsePlayScript(scriptText.str(), script, &run.script, &problems));
  run.exercise = song.string();
  run.mode = "rhythm";
  HeadlessGraphics g2(kW, kH);
  const PlayReport played = runHeadless(run, g2, {});
  std::vector<int> notes;
  for (const PlayReport::Note& n : played.notes)
    if (n.on && n.source == 1) notes.push_back(n.note % 12);
  EXPECT_EQ(notes, (std::vector<int>{0, 2, 4, 5, 7})) << "the Piano track is the melody";
}

}  // namespace
}  // namespace sorvane
