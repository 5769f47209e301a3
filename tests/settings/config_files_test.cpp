/*
 * Tests the readers for scales.txt, chords.txt and settings.txt. Each parse function reads text
 * under a given file name and adds problems to ConfigMessages as "name:line: ..." lines, skipping
 * or shortening the bad part and reading on. The load functions read a file from a folder: a
 * scales file that is missing or unreadable falls back to one built-in major scale, a chords file
 * gives none, and settings keep their defaults. loadLayeredTextSettings reads the shipped settings
 * and then the user's file over them, reporting which keys the user's file sets.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <sstream>

#include "settings/chords_file.h"
#include "settings/scales_file.h"
#include "settings/text_settings.h"

namespace sorvane {
namespace {

// Keeps only lines that start with one of the three test file names, so copied comments and other
// messages are left out; rfind(prefix, 0) == 0 is a prefix test.
std::vector<std::string> problemsOf(const ConfigMessages& m) {
  std::vector<std::string> out;
  for (const std::string& l : m.lines)
    if (l.rfind("s.txt:", 0) == 0 || l.rfind("c.txt:", 0) == 0 || l.rfind("t.txt:", 0) == 0) out.push_back(l);
  return out;
}

// Scales --------------------------------------------------------------------

TEST(ScalesTest, ReadsRecordsAndExpandsTo36Keys) {
  std::vector<KeyLayout> scales;
  ConfigMessages m;
  EXPECT_EQ(parseScales("name,root,offsets,start,semitones\r\n"
                        "Major,0,0 2 4 5 7 9 11,0,1\r\n"
                        "Pentatonic,2,0 2 4 7 9,3,0\r\n",
                        "s.txt", &scales, &m),
            2);
  EXPECT_TRUE(m.lines.empty());
  ASSERT_EQ(scales.size(), 2u);
  const KeyLayout& major = scales[0];
  EXPECT_EQ(major.name, "Major");
  EXPECT_EQ(major.root, 0);
  EXPECT_TRUE(major.semitonesAllowed);
  // The given offsets are repeated an octave higher until there are 36 keys.
  ASSERT_EQ(major.offsets.size(), 36u);
  EXPECT_EQ(std::vector<int>(major.offsets.begin(), major.offsets.begin() + 9),
            (std::vector<int>{0, 2, 4, 5, 7, 9, 11, 12, 14}));
  // Key 34 is octave 4, degree 6 of seven: 11 + 48 = 59.
  EXPECT_EQ(major.offsets[34], 11 + 12 * 4);  // 34 = 4 x 7 + 6
  EXPECT_EQ(major.offsets[35], 0 + 12 * 5);
  EXPECT_EQ(scales[1].root, 2);
  EXPECT_FLOAT_EQ(scales[1].start, 3.0f);
  EXPECT_FALSE(scales[1].semitonesAllowed);
  // Twelve offsets per octave: key 35 is octave 2, degree 11, so 0 + 24 = 24.
  EXPECT_EQ(expandOffsets(std::vector<int>(12, 0))[35], 24);
}

// A bad record is skipped and reported, and later records are still read. A name over 99
// characters is shortened and kept, an offset that overflows or lies outside -127..127 loses the
// line, and text after the flags is ignored with a note while the record is kept.
TEST(ScalesTest, BrokenRecordsAreReportedAndSkipped) {
  const std::string longName(120, 'x');
  const struct {
    const char* name;
    std::string text;
    int read;
    std::vector<std::string> problems;
  } cases[] = {
      {"missing comma after name", "h\nMajor 0 0 2 4\nMinor,0,0 2 3,0,0\n", 1,
       {"s.txt:2: expected ',' after the scale name; line skipped"}},
      {"ends inside the offsets", "h\nMajor,0,0 2 4", 0,
       {"s.txt:2: the line ends inside the key offsets; line skipped"}},
      {"ends before the flags", "h\nMajor,0,0 2 4,0", 0,
       {"s.txt:2: expected the start and the semitones flag after the key offsets; line skipped"}},
      {"bad offset", "h\nA,0,0 x 4,0,0\nB,0,0 2,0,0\n", 1, {"s.txt:2: expected a key offset; line skipped"}},
      {"huge offset", "h\nA,0,0 99999999999,0,0\n", 0, {"s.txt:2: expected a key offset; line skipped"}},
      {"offset out of range", "h\nA,0,0 300,0,0\n", 0,
       {"s.txt:2: key offset 300 is outside -127..127; line skipped"}},
      {"long name", "h\n" + longName + ",0,0 2,0,0\n", 1,
       {"s.txt:2: scale name longer than 99 characters, shortened"}},
      {"no line break", "name,root,offsets", 0, {"s.txt:1: no line break after the header line; no scales read"}},
      {"trailing text", "h\nA,0,0 2,0,1 junk\n", 1, {"s.txt:2: unexpected text after the semitones flag ignored"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyLayout> scales;
    ConfigMessages m;
    EXPECT_EQ(parseScales(c.text, "s.txt", &scales, &m), c.read);
    EXPECT_EQ(problemsOf(m), c.problems);
    if (std::string(c.name) == "long name") {
      EXPECT_EQ(scales.at(0).name, longName.substr(0, 99));
    }
  }
}

TEST(ScalesTest, MissingOrEmptyFileFallsBackToBuiltInMajor) {
  std::vector<KeyLayout> scales;
  ConfigMessages m;
  // No folder at all: false, and the built-in Major scale with its 36 keys is the only one.
  EXPECT_FALSE(loadScales(::testing::TempDir() + "no_such_dir/", &scales, &m));
  ASSERT_EQ(scales.size(), 1u);
  EXPECT_EQ(scales[0].name, "Major");
  EXPECT_EQ(scales[0].offsets.size(), 36u);
  std::ostringstream out;
  m.print(out);
  // The printed text starts with an empty line, then the missing file, then the fallback.
  EXPECT_EQ(out.str().rfind("\nno scales file found\n", 0), 0u);
  EXPECT_NE(out.str().find("using a built-in major scale"), std::string::npos);
}

// Chords --------------------------------------------------------------------

TEST(ChordsTest, ReadsSetsAndCopiesComments) {
  std::vector<ChordSet> sets;
  ConfigMessages m;
  EXPECT_EQ(parseChords("# Chords offered with the scales\r\n"
                        "Triads,C 0 4 7,F 5 9 12,G 7 11 14\r\n"
                        "\n"
                        "Blues,I7 0 4 7 10,IV7 5 9 12 15\n",
                        "c.txt", &sets, &m),
            2);
  EXPECT_EQ(m.lines, std::vector<std::string>{"# Chords offered with the scales"});
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].name, "Triads");
  ASSERT_EQ(sets[0].chords.size(), 3u);
  EXPECT_EQ(sets[0].chords[1].name, "F");
  EXPECT_EQ(sets[0].chords[1].notes, (std::vector<int>{5, 9, 12}));
  EXPECT_EQ(sets[1].chords[1].notes, (std::vector<int>{5, 9, 12, 15}));
}

// A set without chords is dropped, and so is a chord without notes, while the rest stay. A bad
// note keeps the chords before it and skips the rest of the line. A blank before the line break
// does not join the next line, and input that ends inside a chord keeps that chord. A note out of
// range drops its chord, which here leaves the set empty and gives a second problem.
TEST(ChordsTest, EmptyAndBrokenSets) {
  const struct {
    const char* name;
    const char* text;
    size_t sets;
    size_t chordsInFirst;
    std::vector<std::string> problems;
  } cases[] = {
      {"name only", "Lonely\nTriads,C 0 4 7\n", 1, 1, {"c.txt:1: chord set \"Lonely\" has no chords; ignored"}},
      {"name and comma", "Lonely,\n", 0, 0, {"c.txt:1: chord set \"Lonely\" has no chords; ignored"}},
      {"chord without notes", "S,C,F 5 9\n", 1, 1, {"c.txt:1: chord \"C\" has no notes; ignored"}},
      {"bad note keeps earlier chords", "S,C 0 4 7,F 5 x 9,G 7 11\n", 1, 1,
       {"c.txt:1: expected a note number in chord \"F\"; rest of the line skipped"}},
      {"trailing blank does not swallow the next line", "S,C 0 4 7 \nT,D 2 6 9\n", 2, 1, {}},
      {"ends inside a chord", "S,C 0 4", 1, 1, {}},
      {"note out of range", "S,C 0 400\n", 0, 0,
       {"c.txt:1: note 400 of chord \"C\" is outside -127..127; rest of the line skipped",
        "c.txt:1: chord set \"S\" has no chords; ignored"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChordSet> sets;
    ConfigMessages m;
    parseChords(c.text, "c.txt", &sets, &m);
    EXPECT_EQ(sets.size(), c.sets);
    if (!sets.empty()) {
      EXPECT_EQ(sets[0].chords.size(), c.chordsInFirst);
    }
    EXPECT_EQ(problemsOf(m), c.problems);
  }
}

TEST(ChordsTest, MissingFilePrintsTheMessage) {
  std::vector<ChordSet> sets;
  ConfigMessages m;
  EXPECT_FALSE(loadChords(::testing::TempDir() + "no_such_dir/", &sets, &m));
  std::ostringstream out;
  m.print(out);
  // The missing chords file is one line after an empty line, with no fallback mentioned.
  EXPECT_EQ(out.str(), "\nno chord file found\n");
}

// settings.txt -----------------------------------------------------------------

TEST(TextSettingsTest, ReadsEveryKindOfValue) {
  TextSettings s;
  ConfigMessages m;
  parseTextSettings("# installer settings\n"
                    "colors 1 2 3 4 5 6 7 8 9\n"
                    "calibrateCommand calibrate --quick\r\n"
                    "startInFullscreen 2\n"
                    "Greek 1\n"
                    "communicationCommand \n"
                    "mouseResponsiveness 250\n"
                    "color_do# 10 20 30\n"
                    "color_si 1 1 1\n"
                    "backgroundcolor 5 6 7\n"
                    "midicc_distance 7 10\n"
                    "midicc_noteName 11\n"
                    "filterOutAfterBlink 200\n"
                    "fixationDispersion 21\n"
                    "hideNotUsedNotes 1\n"
                    "supportContact help@example.org",
                    "t.txt", &s, &m);
  EXPECT_TRUE(m.lines.empty());
  EXPECT_EQ(s.buttonNormal, Color(1, 2, 3));
  EXPECT_EQ(s.buttonSelected, Color(4, 5, 6));
  EXPECT_EQ(s.thirdColor, Color(7, 8, 9));
  EXPECT_EQ(s.calibrateCommand, " calibrate --quick");
  EXPECT_TRUE(s.fullscreenButtonHidden());
  EXPECT_FALSE(s.fullscreenAtStart());
  EXPECT_EQ(s.greek, 1);
  EXPECT_EQ(s.communicationCommand, " ");
  EXPECT_FLOAT_EQ(s.dispersionFactor(), 2.5f);
  EXPECT_EQ(s.noteColors[1], Color(10, 20, 30));
  EXPECT_EQ(s.noteColors[11], Color(1, 1, 1));
  EXPECT_EQ(s.noteColors[0], Color(255, 0, 0));
  EXPECT_EQ(s.backgroundColor, Color(5, 6, 7));
  EXPECT_EQ(s.midiccDistance, (std::vector<int>{7, 10}));
  EXPECT_EQ(s.midiccNoteName, 11);
  EXPECT_EQ(s.filterOutAfterBlink, 200);
  EXPECT_EQ(s.fixationDispersion, 21);
  EXPECT_EQ(s.hideNotUsedNotes, 1);
  // gazeWarning is not in the text and keeps its default of 1.
  EXPECT_EQ(s.gazeWarning, 1);
  EXPECT_EQ(s.supportContact, " help@example.org");
}

// On/off keys store 1 for any value other than zero, negative ones included.
TEST(TextSettingsTest, OnOffKeysTakeAnyNonZeroValueAsOn) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {{"2", 1}, {"-1", 1}, {"1", 1}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextSettings s;
    ConfigMessages m;
    const std::string v = c.text;
    parseTextSettings("gazeCircleOnStart " + v + "\noldColor " + v + "\nhideNotUsedNotes " + v + "\n", "t.txt", &s, &m);
    EXPECT_EQ(s.gazeCircleOnStart, c.expected);
    EXPECT_EQ(s.oldColor, c.expected);
    EXPECT_EQ(s.hideNotUsedNotes, c.expected);
  }
}

// A value that cannot be used keeps the default and is reported with its line number, and reading
// goes on. colors needs nine numbers, a colour part cannot be 300, and a '#' line is a comment;
// free text such as supportContact takes spaces without a problem.
TEST(TextSettingsTest, BadValuesKeepDefaultsAndReadingGoesOn) {
  TextSettings s;
  ConfigMessages m;
  parseTextSettings("gazeWarning off\n"
                    "# oldColor 1\n"
                    "color_do 300 0 0\n"
                    "colors 1 2 3\n"
                    "supportContact someone at example dot org\n"
                    "midicc_distance 7 200 9\n"
                    "innerRelease 1\n",
                    "t.txt", &s, &m);
  EXPECT_EQ(problemsOf(m), (std::vector<std::string>{
                               "t.txt:1: value of \"gazeWarning\" is not valid; default kept",
                               "t.txt:3: value of \"color_do\" is not valid; default kept",
                               "t.txt:4: value of \"colors\" is not valid; default kept",
                               "t.txt:6: controller 200 of \"midicc_distance\" is outside 0..127; ignored",
                           }));
  EXPECT_EQ(s.gazeWarning, 1);
  EXPECT_EQ(s.oldColor, 0) << "comment lines are skipped";
  EXPECT_EQ(s.noteColors[0], Color(255, 0, 0));
  EXPECT_EQ(s.buttonNormal, Color(36, 90, 90));
  // Only the controller outside 0..127 is dropped; the valid ones on the same line stay in order.
  EXPECT_EQ(s.midiccDistance, (std::vector<int>{7, 9}));
  EXPECT_EQ(s.innerRelease, 1);
}

// Only four dot-separated numbers up to 255 with no sign are taken, and a '#' comment after them
// is ignored. Host names, a part above 255, three or five parts, a sign or no value each give one
// problem and keep the default; no line gives the default silently.
TEST(TextSettingsTest, OscListenAddressTakesOnlyDottedAddresses) {
  struct Case {
    const char* line;
    const char* address;
    bool problem;
  } cases[] = {
      {"", "127.0.0.1", false},
      {"oscListenAddress 0.0.0.0", "0.0.0.0", false},
      {"oscListenAddress 192.168.1.20  # the classroom", "192.168.1.20", false},
      {"oscListenAddress tablet.local", "127.0.0.1", true},
      {"oscListenAddress 256.1.1.1", "127.0.0.1", true},
      {"oscListenAddress 1.2.3", "127.0.0.1", true},
      {"oscListenAddress 1.2.3.4.5", "127.0.0.1", true},
      {"oscListenAddress +1.2.3.4", "127.0.0.1", true},
      {"oscListenAddress", "127.0.0.1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TextSettings s;
    ConfigMessages m;
    parseTextSettings(c.line, "t.txt", &s, &m);
    EXPECT_EQ(s.oscListenAddress, c.address);
    EXPECT_EQ(m.problems, c.problem ? 1 : 0);
  }
}

TEST(TextSettingsTest, ByteOrderMarkIsSkipped) {
  TextSettings s;
  ConfigMessages m;
  // A UTF-8 byte order mark at the start is skipped by both the settings and the chords readers.
  parseTextSettings("\xEF\xBB\xBFgazeWarning 0\n", "t.txt", &s, &m);
  EXPECT_EQ(s.gazeWarning, 0);
  std::vector<ChordSet> sets;
  parseChords("\xEF\xBB\xBFTriads,C 0 4 7\n", "c.txt", &sets, &m);
  EXPECT_EQ(sets.at(0).name, "Triads");
}

TEST(TextSettingsTest, MissingFileKeepsDefaultsWithOneLine) {
  TextSettings s;
  // Set away from its default to show that loading resets every setting even when the file cannot
  // be opened.
  s.greek = 1;
  ConfigMessages m;
  EXPECT_FALSE(loadTextSettings(::testing::TempDir() + "no_such_dir/", &s, &m));
  EXPECT_EQ(s.greek, 0);
  ASSERT_EQ(m.lines.size(), 1u);
  EXPECT_NE(m.lines[0].find("settings.txt: cannot be opened; every setting keeps its default"),
            std::string::npos);
}

// Each configuration file given as a folder: defaults, and a line naming the
// file, instead of an abort at start.
TEST(ConfigFilesTest, FileThatIsAFolderIsReportedByName) {
  const std::string dir = ::testing::TempDir() + "config_folders/";
  for (const char* name : {"scales.txt", "chords.txt", "settings.txt"})
    ASSERT_EQ(system(("mkdir -p '" + dir + name + "'").c_str()), 0);
  const std::string why = ": is a directory, not a file";

  std::vector<KeyLayout> scales;
  ConfigMessages sm;
  EXPECT_FALSE(loadScales(dir, &scales, &sm));
  ASSERT_EQ(scales.size(), 1u);
  // Two lines for scales: the folder line and the one for the built-in fallback.
  ASSERT_EQ(sm.lines.size(), 2u);
  EXPECT_EQ(sm.lines[0], dir + "scales.txt" + why);

  std::vector<ChordSet> sets;
  ConfigMessages cm;
  EXPECT_FALSE(loadChords(dir, &sets, &cm));
  EXPECT_EQ(cm.lines, std::vector<std::string>{dir + "chords.txt" + why});

  TextSettings s;
  ConfigMessages tm;
  EXPECT_FALSE(loadTextSettings(dir, &s, &tm));
  EXPECT_EQ(tm.lines, std::vector<std::string>{dir + "settings.txt" + why + "; every setting keeps its default"});
  // The folder in place of settings.txt counts as one problem.
  EXPECT_EQ(tm.problems, 1);
  system(("rm -rf '" + dir + "'").c_str());
}

TEST(DefaultResourcesTest, ShippedFilesReadCleanly) {
  // The files shipped in the source tree must load with at least eight scales, two chord sets and
  // no problems at all.
  const std::string folder = std::string(SORVANE_SOURCE_DIR) + "/resources/";
  ConfigMessages m;
  std::vector<KeyLayout> scales;
  EXPECT_TRUE(loadScales(folder, &scales, &m));
  EXPECT_GE(scales.size(), 8u);
  std::vector<ChordSet> sets;
  EXPECT_TRUE(loadChords(folder, &sets, &m));
  EXPECT_GE(sets.size(), 2u);
  TextSettings s;
  EXPECT_TRUE(loadTextSettings(folder, &s, &m));
  EXPECT_EQ(m.problems, 0) << ::testing::PrintToString(m.lines);
  // The shipped calibrateCommand is empty or spaces only.
  EXPECT_TRUE(s.calibrateCommand.find_first_not_of(' ') == std::string::npos);
}

// The user's file over the shipped one: a list key replaces the shipped list
// (repeated within one file it adds), other keys stay as shipped; no user file
// is normal and silent.
TEST(TextSettingsTest, TheUserLayerReplacesOnlyTheKeysItGives) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("sorvane_layers_" + std::to_string(::getpid()));
  fs::create_directories(dir / "res");
  fs::create_directories(dir / "user");
  std::ofstream(dir / "res" / "settings.txt") << "midicc_distance 7 10\nGreek 1\nfixationDispersion 7\n";
  TextSettings s;
  ConfigMessages m;
  const std::string res = (dir / "res").string() + "/", user = (dir / "user").string() + "/";
  ASSERT_TRUE(loadLayeredTextSettings(res, user, &s, &m));
  EXPECT_TRUE(m.lines.empty());
  EXPECT_EQ(s.midiccDistance, (std::vector<int>{7, 10}));

  std::ofstream(dir / "user" / "settings.txt") << "midicc_distance 11\nmidicc_distance 12\nfixationDispersion 21\n";
  m = ConfigMessages();
  ASSERT_TRUE(loadLayeredTextSettings(res, user, &s, &m));
  EXPECT_EQ(s.midiccDistance, (std::vector<int>{11, 12}));
  EXPECT_EQ(s.fixationDispersion, 21);
  EXPECT_EQ(s.greek, 1);
  EXPECT_EQ(m.lines, (std::vector<std::string>{user + "settings.txt: sets midicc_distance, fixationDispersion"}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvane
