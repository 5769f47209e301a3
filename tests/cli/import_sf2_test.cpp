// `sorvane import-sf2`: planning, refusals and the files it writes (with a
// fake polyphone), the user's library helpers, and one real conversion of
// the FluidR3 church organ played through `sorvane render`.

#include "cli/import_sf2.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/render.h"
#include "cli/user_instruments.h"
#include "soundfont_fixture.h"
#include "sound/instrument_catalog.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::soundFontBytes;
using testing::writeFile;

// Reads the whole file as bytes, so exact file contents can be compared.
std::string readFile(const fs::path& p) {
  std::ostringstream s;
  s << std::ifstream(p, std::ios::binary).rdbuf();
  return s.str();
}

// Builds a shipped catalog whose entries are named S0 up to S(entries-1). The refusal of "s0"
// below matches S0 despite the case.
std::string catalogXml(int entries) {
  std::string xml = "<instruments>";
  for (int i = 0; i < entries; ++i) xml += "<sound><name>S" + std::to_string(i) + "</name></sound>";
  return xml + "</instruments>";
}

// SetUp lays out a resource folder with an icon and a one-entry catalog. It also makes a fake
// polyphone and a font with three presets. The user data folder is not made here; one test checks
// that it still does not exist.
class ImportSf2 : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvane_import_" + std::to_string(::getpid()));
    // A leftover folder with the same process id is removed first, so files from an aborted run
    // cannot satisfy the checks.
    fs::remove_all(root_);
    fs::create_directories(root_ / "resource/icons");
    fs::create_directories(root_ / "resource/Instruments");
    writeFile((root_ / "resource/icons/instrument_user.png").string(), "icon");
    writeFile((root_ / "resource/sounds.xml").string(), catalogXml(1));
    // Both folders end in "/" because the code under test appends file names to them directly.
    setup_.resourceDir = (root_ / "resource").string() + "/";
    setup_.userDataDir = (root_ / "data/sorvane").string() + "/";
    setup_.polyphone = (root_ / "polyphone").string();
    sf2_ = (root_ / "My Font.sf2").string();
    // Presets are given as name, bank and program. These are bank 0, programs 0 to 2, matching the
    // file names the fake writes, with "../Evil" and "-rf" standing in for unsafe names.
    writeFile(sf2_, soundFontBytes({{"Tone", 0, 0}, {"../Evil", 0, 1}, {"-rf", 0, 2}}));
    fakePolyphone("exit 0");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes what polyphone -3 -c 110 would for programs 0..2 of bank 0, then runs `tail`.
  void fakePolyphone(const std::string& tail) {
    // The script writes each argument and its HOME, one per line, to args.txt. It takes the
    // folders from -d and -o. It writes one .sfz per preset, whose sample path is relative, uses
    // backslashes and has a space, plus the sample it points to. Then it runs tail, whose exit
    // decides the status.
    const std::string args = (root_ / "args.txt").string();
    writeFile(setup_.polyphone,
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" \"HOME=$HOME\" > '" + args + "'\n"
              "while [ $# -gt 0 ]; do case \"$1\" in -d) d=\"$2\"; shift;; -o) o=\"$2\"; shift;; esac; shift; done\n"
              "mkdir -p \"$d/$o/000\" \"$d/$o/samples\"\n"
              "for p in 000_Tone 001_.._Evil 002_-rf; do\n"
              "  printf '<region>\\nsample=..\\\\samples\\\\tone one.wav\\nlokey=48 hikey=84 pitch_keycenter=60\\n'"
              " > \"$d/$o/000/$p.sfz\"\n"
              "done\n"
              "printf 'RIFF' > \"$d/$o/samples/tone one.wav\"\n" + tail + "\n");
    ::chmod(setup_.polyphone.c_str(), 0755);
  }

  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return runImportSf2(args, out_, err_, setup_);
  }

  fs::path root_;
  ImportSf2Setup setup_;
  std::string sf2_;
  std::ostringstream out_, err_;
};

TEST_F(ImportSf2, WritesTheInstrumentIconAndCatalogEntryAfterTheShippedOnes) {
  // The lowercase "tone" still selects the preset "Tone".
  ASSERT_EQ(run({sf2_, "--preset", "tone"}), 0) << err_.str();
  const fs::path dir = fs::path(setup_.userDataDir) / "Instruments/Tone";
  // The backslash path "..\samples\..." is rewritten as "samples/..." relative to the copied .sfz,
  // which sits beside its samples folder.
  EXPECT_EQ(readFile(dir / "Tone.sfz"), "<region>\nsample=samples/tone one.wav\nlokey=48 hikey=84 pitch_keycenter=60\n");
  EXPECT_EQ(readFile(dir / "samples/tone one.wav"), "RIFF");
  EXPECT_EQ(readFile(fs::path(setup_.userDataDir) / "icons/Tone.png"), "icon");
  EXPECT_NE(out_.str().find("Imported \"Tone\": 1 samples, notes 48 to 84"), std::string::npos) << out_.str();

  // polyphone got an absolute input path and a home of its own, never the user's.
  std::string args = readFile(root_ / "args.txt");
  // Since args.txt holds one argument per line, this finds -i followed by the font's absolute path
  // as a whole argument.
  EXPECT_NE(args.find("-i\n" + sf2_ + "\n"), std::string::npos) << args;
  // HOME points into a ".import-" scratch folder inside the user data folder.
  EXPECT_NE(args.find("HOME=" + setup_.userDataDir + ".import-"), std::string::npos) << args;
  // The scratch folder is gone.
  for (const auto& e : fs::directory_iterator(setup_.userDataDir))
    EXPECT_EQ(e.path().filename().string().rfind(".import-", 0), std::string::npos);

  InstrumentCatalog catalog;
  catalog.load(setup_.resourceDir, setup_.userDataDir, [](const std::string&) {});
  // Two entries means the one shipped S0 first, then the import appended after it.
  ASSERT_EQ(catalog.size(), 2);
  const InstrumentEntry& tone = catalog.entries()[1];
  EXPECT_EQ(tone.name, "Tone");
  EXPECT_EQ(tone.lowerNote, 48);
  EXPECT_EQ(tone.higherNote, 84);
  EXPECT_EQ(tone.octave, 4);
  EXPECT_EQ(tone.iconPath, setup_.userDataDir + "icons/Tone.png");
  // The loader prefixes the shipped "Instruments/"; the entry still reaches the user's file.
  EXPECT_TRUE(fs::equivalent(setup_.resourceDir + "Instruments/" + tone.soundfont, dir / "Tone.sfz"))
      << tone.soundfont;
}

TEST_F(ImportSf2, PresetNamesBecomeSafeFileNamesInsideTheLibrary) {
  // A preset can be chosen by program number alone ("1") or as bank:program ("0:2").
  ASSERT_EQ(run({sf2_, "--preset", "1", "--preset", "0:2"}), 0) << err_.str();
  // "../Evil" becomes "_Evil" and "-rf" becomes "rf". Neither can climb out of the library or
  // start with a dash.
  EXPECT_TRUE(fs::exists(fs::path(setup_.userDataDir) / "Instruments/_Evil/_Evil.sfz"));
  EXPECT_TRUE(fs::exists(fs::path(setup_.userDataDir) / "Instruments/rf/rf.sfz"));
  // No file was written where "../Evil" would lead from the library or from the data folder.
  EXPECT_FALSE(fs::exists(root_ / "data/Evil"));
  EXPECT_FALSE(fs::exists(fs::path(setup_.userDataDir) / "Evil"));
}

TEST_F(ImportSf2, NeverReplacesAnInstrumentTheUserHasWithoutForce) {
  ASSERT_EQ(run({sf2_, "--preset", "Tone"}), 0) << err_.str();
  const fs::path sfz = fs::path(setup_.userDataDir) / "Instruments/Tone/Tone.sfz";
  // The user's own change to the file must survive the second import, which is refused.
  writeFile(sfz.string(), "mine");
  const std::string catalogBefore = readFile(fs::path(setup_.userDataDir) / "sounds.xml");

  EXPECT_EQ(run({sf2_, "--preset", "Tone"}), 1);
  EXPECT_EQ(err_.str(), "sorvane import-sf2: you already have an instrument \"Tone\" (in " +
                            setup_.userDataDir + "Instruments/); add --force to replace it, or --name NEW to keep both\n");
  EXPECT_EQ(readFile(sfz), "mine");

  // An entry from an older conversion with another note range, and a comment of the user's.
  std::string edited = catalogBefore;
  // 15 is the length of "<higherNote>84<". The entry now claims another range, as an older
  // conversion's entry would.
  edited.replace(edited.find("<higherNote>84<"), 15, "<higherNote>99<");
  // 13 is the length of "<instruments>", so the comment goes right after the opening tag.
  edited.insert(edited.find("<instruments>") + 13, "\n<!-- mine -->");
  writeFile((fs::path(setup_.userDataDir) / "sounds.xml").string(), edited);
  EXPECT_EQ(run({sf2_, "--preset", "Tone", "--force"}), 0) << err_.str();
  EXPECT_NE(readFile(sfz), "mine");
  const std::string after = readFile(fs::path(setup_.userDataDir) / "sounds.xml");
  // The user's comment survives the forced import, so the user catalog is edited in place, not
  // regenerated.
  EXPECT_NE(after.find("<!-- mine -->"), std::string::npos) << after;
  InstrumentCatalog catalog;
  catalog.load(setup_.resourceDir, setup_.userDataDir, [](const std::string&) {});
  ASSERT_EQ(catalog.size(), 2) << "a replaced instrument keeps one catalog entry\n" << after;
  EXPECT_EQ(catalog.entries()[1].higherNote, 84) << "the entry is rewritten with the new conversion";

  // --name keeps both: the second gets its own folder and entry.
  EXPECT_EQ(run({sf2_, "--preset", "Tone", "--name", "Tone Two"}), 0) << err_.str();
  // The catalog is reset before loading again, so entries from the last load do not pile up.
  catalog = InstrumentCatalog();
  catalog.load(setup_.resourceDir, setup_.userDataDir, [](const std::string&) {});
  ASSERT_EQ(catalog.size(), 3);
  EXPECT_EQ(catalog.entries()[2].name, "Tone Two");
  EXPECT_TRUE(fs::exists(fs::path(setup_.userDataDir) / "Instruments/Tone Two/Tone Two.sfz"));
}

// A shipped name would give two buttons of one name: refused, even with
// --force; --name is for one preset only.
TEST_F(ImportSf2, ShippedNamesAreRefusedAndNameTakesOnePreset) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--preset", "Tone", "--name", "s0", "--force"}, 1,
       "sorvane import-sf2: \"s0\" is the name of a shipped instrument; import it with --name NEW\n"},
      {{"--preset", "0", "--preset", "1", "--name", "Pair"}, 1,
       "sorvane import-sf2: --name names one preset, and 2 are chosen; choose one with --preset\n"},
      {{"--preset", "Tone", "--name", " . "}, 1, "sorvane import-sf2: \" . \" cannot be an instrument's name\n"},
      {{"--preset", "Tone", "--name"}, 2, "sorvane import-sf2: --name needs a name\n"},
  };
  for (const auto& c : cases) {
    // The font path comes first, then the case's options.
    std::vector<std::string> args = {sf2_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), c.status) << c.message;
    EXPECT_EQ(err_.str(), c.message);
  }
  // None of the refused runs created the user catalog.
  EXPECT_FALSE(fs::exists(fs::path(setup_.userDataDir) / "sounds.xml")) << "nothing written";
}

TEST_F(ImportSf2, RefusesBeforeWritingAnything) {
  writeFile((root_ / "notes.sf2").string(), "not a soundfont at all");
  // A file named .sf2 is refused by its content, not its name.
  EXPECT_EQ(run({(root_ / "notes.sf2").string()}), 1);
  EXPECT_EQ(err_.str(), "sorvane import-sf2: " + (root_ / "notes.sf2").string() +
                            ": not a SoundFont (no RIFF \"sfbk\" header)\n");

  EXPECT_EQ(run({sf2_, "--preset", "Flute"}), 1);
  EXPECT_EQ(err_.str(), "sorvane import-sf2: " + sf2_ + " has no preset \"Flute\"; see sorvane import-sf2 " +
                            sf2_ + " --list\n");

  // 47 shipped + 3 presets = 50: one too many.
  writeFile((root_ / "resource/sounds.xml").string(), catalogXml(47));
  // Without --preset, all three presets are chosen.
  EXPECT_EQ(run({sf2_}), 1);
  EXPECT_EQ(err_.str(), "sorvane import-sf2: the instrument catalog is full: it holds 47 instruments, "
                        "at most 49 fit, and this import adds 3; choose fewer with --preset\n");
  // The catalog limit is checked before anything is written; not even the user data folder is
  // made.
  EXPECT_FALSE(fs::exists(setup_.userDataDir)) << "nothing written";

  // Both a --preset without a value and no arguments at all are usage errors, status 2.
  EXPECT_EQ(run({sf2_, "--preset"}), 2);
  EXPECT_EQ(run({}), 2);
}

TEST_F(ImportSf2, ReportsAFailedConversionAndCleansUp) {
  // The fake has already written its conversion when it fails with status 3. Its stderr text is
  // quoted, indented, in the report.
  fakePolyphone("echo 'cannot read file' >&2; exit 3");
  EXPECT_EQ(run({sf2_, "--preset", "Tone"}), 1);
  EXPECT_EQ(err_.str(), "sorvane import-sf2: polyphone could not convert " + sf2_ +
                            " (exit status 3):\n  cannot read file\n");
  EXPECT_FALSE(fs::exists(fs::path(setup_.userDataDir) / "Instruments/Tone"));
  // is_empty needs the folder to exist. It does, yet it holds nothing: the instrument and the
  // scratch folder are both gone.
  EXPECT_TRUE(fs::is_empty(setup_.userDataDir));

  // The polyphone path names no program, so starting it fails.
  setup_.polyphone = (root_ / "no-such-polyphone").string();
  EXPECT_EQ(run({sf2_, "--preset", "Tone"}), 1);
  EXPECT_NE(err_.str().find("cannot start"), std::string::npos) << err_.str();
}

TEST_F(ImportSf2, ListsPresetsByBankAndProgram) {
  // The presets are written out of order; --list sorts them by bank, then program.
  writeFile(sf2_, soundFontBytes({{"Drums", 128, 0}, {"Organ", 0, 19}, {"Piano", 0, 0}}));
  ASSERT_EQ(run({sf2_, "--list"}), 0);
  EXPECT_EQ(out_.str(), "0:0 Piano\n0:19 Organ\n128:0 Drums\n");
}

TEST(UserInstruments, CatalogTextRoundTripsAndAnEditedFileIsNeverGuessedAt) {
  // The name holds &, < and quote characters, so the XML text must escape them and read them back.
  InstrumentEntry e = userCatalogEntry("Bass & <Drums> \"x\"", 28, 67);
  e.soundfont = "Bass/Bass.sfz";
  e.iconPath = "/elsewhere/icons/Bass & <Drums> \"x\".png";
  // The range from 28 to 67 gives octave 2, as 48 to 84 gives 4 above.
  EXPECT_EQ(e.octave, 2);
  std::string text;
  ASSERT_TRUE(appendCatalogEntries("", {e}, &text));
  std::string twice;
  // The same entry appended again gives a second entry; nothing here removes duplicates.
  ASSERT_TRUE(appendCatalogEntries(text, {e}, &twice));
  InstrumentCatalog catalog;
  // The icon path is rebuilt from the name under the user folder given here ("/u/"), not kept as
  // "/elsewhere".
  ASSERT_TRUE(catalog.loadXmlText(twice, "/u/", "sounds.xml", [](const std::string&) {}));
  ASSERT_EQ(catalog.size(), 2);
  EXPECT_EQ(catalog.entries()[1].name, "Bass & <Drums> \"x\"");
  EXPECT_EQ(catalog.entries()[1].soundfont, "Bass/Bass.sfz");
  EXPECT_EQ(catalog.entries()[1].iconPath, "/u/icons/Bass & <Drums> \"x\".png");
  EXPECT_EQ(catalog.entries()[1].lowerNote, 28);
  // Unfinished XML is refused rather than repaired by guesswork.
  EXPECT_FALSE(appendCatalogEntries("<instruments><sound>", {e}, &text));
}

TEST(UserInstruments, SamplesOutsideTheConversionAreRefused) {
  const fs::path root = fs::temp_directory_path() / ("sorvane_copy_" + std::to_string(::getpid()));
  fs::create_directories(root / "conv/000");
  writeFile((root / "secret.wav").string(), "secret");
  // With backslashes as separators, the sample climbs two folders out of the conversion to a file
  // that does exist. It is still reported as not found.
  writeFile((root / "conv/000/x.sfz").string(), "<region>\nsample=..\\..\\secret.wav\n");
  CopiedInstrument copied;
  std::string error;
  EXPECT_FALSE(copySfzWithSamples((root / "conv/000/x.sfz").string(), (root / "conv").string(),
                                  (root / "out").string(), "x.sfz", &copied, &error));
  EXPECT_EQ(error, (root / "conv/000/x.sfz").string() + ":2: sample \"../../secret.wav\" not found");
  EXPECT_FALSE(fs::exists(root / "out/samples/secret.wav"));
  fs::remove_all(root);
}

// 47 shipped entries and a limit of 49 leave room for only two of the user's three entries.
TEST(UserCatalog, FollowsTheShippedEntriesUpToTheLimit) {
  const fs::path root = fs::temp_directory_path() / ("sorvane_usercat_" + std::to_string(::getpid()));
  fs::create_directories(root / "resource/Instruments");
  fs::create_directories(root / "user");
  writeFile((root / "resource/sounds.xml").string(), catalogXml(47));
  writeFile((root / "user/sounds.xml").string(),
            "<instruments><sound><name>A</name><soundfont>A/A.sfz</soundfont></sound>"
            "<sound><name>B</name></sound><sound><name>C</name></sound></instruments>");
  std::vector<std::string> log;
  InstrumentCatalog catalog;
  catalog.load((root / "resource").string() + "/", (root / "user").string() + "/",
               [&](const std::string& l) { log.push_back(l); });
  ASSERT_EQ(catalog.size(), 49);
  EXPECT_EQ(catalog.entries()[47].name, "A");
  // The user's soundfont path is rewritten relative to the shipped Instruments folder, as the
  // loader expects.
  EXPECT_EQ(catalog.entries()[47].soundfont, "../../user/Instruments/A/A.sfz");
  EXPECT_EQ(catalog.entries()[48].name, "B");
  ASSERT_EQ(log.size(), 2u);
  // One line reports the limit and one counts the entries the user loses: C alone here.
  EXPECT_EQ(log[0], "Cannot add more than 49 instruments");
  EXPECT_EQ(log[1], (root / "user").string() + "/sounds.xml: 1 of your instruments do not fit in the "
                    "catalog and are left out");

  // A broken user catalog leaves the shipped one whole.
  writeFile((root / "user/sounds.xml").string(), "<instruments><sound>");
  log.clear();
  // The same catalog object is loaded again; the result of 47 shows the new load does not keep the
  // earlier entries.
  catalog.load((root / "resource").string() + "/", (root / "user").string() + "/",
               [&](const std::string& l) { log.push_back(l); });
  // The broken user file gives one log line, and all 47 shipped entries still load.
  EXPECT_EQ(catalog.size(), 47);
  EXPECT_EQ(log.size(), 1u);
  fs::remove_all(root);
}

// The real thing: polyphone converts the church organ of the SoundFonts
// Debian ships, the SF3 through its decoded copy, and the renderer finds the
// user's catalog entry and plays it at the level of the shipped instruments.
TEST(ImportSf2Real, ChurchOrgansOfDebiansSoundFontsPlayAtTheShippedLevel) {
  // The test needs polyphone at /usr/bin; without it, the test is skipped.
  if (::access("/usr/bin/polyphone", X_OK) != 0) GTEST_SKIP() << "needs polyphone";
  int tried = 0;
  // Each font that exists is converted in turn. The loop keeps count so it can skip when neither
  // exists.
  for (const std::string font : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"}) {
    if (!fs::exists(font)) continue;
    SCOPED_TRACE(font);
    ++tried;
    const fs::path root = fs::temp_directory_path() / ("sorvane_fluid_" + std::to_string(::getpid()));
    fs::remove_all(root);
    ImportSf2Setup setup;
    // The real shipped resources are used, so the catalog limit and shipped names are the real
    // ones.
    setup.resourceDir = std::string(SORVANE_RESOURCE_DIR) + "/";
    setup.userDataDir = (root / "sorvane").string() + "/";
    std::ostringstream out, err;
    ASSERT_EQ(runImportSf2({font, "--preset", "Church Organ"}, out, err, setup), 0) << err.str();
    const std::string sfz = setup.userDataDir + "Instruments/Church Organ/Church Organ.sfz";
    ASSERT_TRUE(fs::exists(sfz)) << out.str();
    EXPECT_TRUE(fs::exists(setup.userDataDir + "icons/Church Organ.png"));

    const std::string wav = (root / "organ.wav").string();
    std::ostringstream renderOut, renderErr;
    // One C4 note at velocity 127 is rendered, and a JSON summary is asked for on out.
    ASSERT_EQ(runRender({"--instrument", sfz, "--notes", "C4:0:1:127", "--out", wav, "--json"}, renderOut, renderErr),
              0)
        << renderErr.str();
    const std::string json = renderOut.str();
    const size_t at = json.find("\"peak\":");
    ASSERT_NE(at, std::string::npos) << json;
    // One note at full velocity peaks near -6 dBFS, as the shipped instruments do.
    const double db = 20 * std::log10(std::stod(json.substr(at + 7)));
    EXPECT_GT(db, -10.0) << json << out.str();
    EXPECT_LT(db, -2.0) << json << out.str();
    fs::remove_all(root);
  }
  // If neither font is installed, the test is skipped rather than passed.
  if (tried == 0) GTEST_SKIP() << "needs fluid-soundfont-gm or musescore-general-soundfont-small";
}

}  // namespace
}  // namespace sorvane
