/*
 * Tests how the parameter record and the list of locked button names go to and from a file. The
 * file is a fixed 76-byte little-endian record followed by a 64-bit count and, for each name, a
 * 64-bit length and its raw bytes. Import keeps padding bytes as read and resets a single
 * out-of-range field to its default with a logged line. It replaces everything with factory
 * defaults when the version text or the name list is wrong. The start and exit helpers add their
 * own adjustments on top of import and export, and export replaces the target file whole.
 */
#include "settings/persisted_parameters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/byte_io.h"

namespace sorvane {
namespace {

std::string tempPath(const char* name) { return ::testing::TempDir() + name; }

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The factory record written out by hand, offset by offset.
std::vector<uint8_t> factoryRecordBytes() {
  // Offsets as the other tests here name them: 0 velocity sensitivity, 4 number of keys, 8 dwell
  // time, 20 to 21 transpose, 22 first note, and 28, 32 and 36 the inner, outer and semitones
  // radius factors. Then 41 click with mouse, 44 notes per step, 52 notation, 56 to 63 the version
  // text, 64 button alive time and 72 gaze responsiveness; zero bytes such as 26, 43 and 50 are
  // padding.
  std::vector<uint8_t> b(76, 0);
  // Stores the low byte first; going through uint32_t turns a negative value into its
  // two's-complement bytes, so -1 would fill all four with 0xFF.
  auto i32 = [&](size_t off, int32_t v) { for (int k = 0; k < 4; ++k) b[off + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)); };
  // Writes the float's bit pattern unchanged by copying it into an integer of the same size.
  auto f32 = [&](size_t off, float v) { uint32_t u; std::memcpy(&u, &v, 4); i32(off, static_cast<int32_t>(u)); };
  i32(0, 2);
  i32(4, 12);
  i32(8, 10);
  b[12] = b[13] = b[14] = b[15] = 1;
  b[19] = 1;
  f32(28, 0.6f);
  f32(32, 1.1f);
  f32(36, 1.0f);
  i32(44, 2);
  i32(52, 1);
  // Five characters, with the remaining three bytes left zero; the unterminated-version case below
  // shows that the zero after the text is needed for a match.
  std::memcpy(&b[56], "1.1.2", 5);
  i32(64, 15);
  b[71] = 1;
  i32(72, 2);
  return b;
}

TEST(PersistedParametersTest, FactoryFileIsByteExact) {
  PersistedParameters p;
  p.setFactoryDefaults();
  // After the count, names are written in list order, each as its length and its bytes with no
  // terminator.
  p.lockedButtons = {"Quit", "Options"};
  std::vector<uint8_t> expected = factoryRecordBytes();
  ByteWriter tail;
  tail.putI64(2);
  tail.putI64(4);
  tail.putBytes("Quit", 4);
  tail.putI64(7);
  tail.putBytes("Options", 7);
  expected.insert(expected.end(), tail.bytes().begin(), tail.bytes().end());
  EXPECT_EQ(p.encode(), expected);
}

TEST(PersistedParametersTest, FileRoundTripIsByteExactIncludingPadding) {
  std::vector<uint8_t> bytes = factoryRecordBytes();
  bytes[0] = 3;            // velocity sensitivity
  bytes[20] = 0xF3;        // transpose -13
  bytes[21] = 0xFF;
  bytes[26] = 0xAB;        // padding as another build left it
  bytes[43] = 0x11;
  bytes[50] = 0x7F;
  bytes[41] = 1;           // click with mouse
  const std::string name = "Λύρα;x";  // multi-byte names are kept as bytes
  ByteWriter tail;
  tail.putI64(1);
  tail.putI64(static_cast<int64_t>(name.size()));
  tail.putBytes(name.data(), name.size());
  bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());

  const std::string in = tempPath("roundtrip_in.dat"), out = tempPath("roundtrip_out.dat");
  writeFile(in, bytes);
  PersistedParameters p;
  std::ostringstream log;
  // importFile keeps transpose -13 as read; only loadParametersAtStart reduces it, as the restart
  // test shows.
  ASSERT_TRUE(p.importFile(in, log));
  EXPECT_EQ(log.str(), "settings imported from " + in + "\n");
  EXPECT_EQ(p.record.velocitySensitivity, 3);
  EXPECT_EQ(p.record.transpose, -13);
  EXPECT_TRUE(p.record.clickWithMouse);
  EXPECT_EQ(p.lockedButtons, std::vector<std::string>{name});
  ASSERT_TRUE(p.exportFile(out, log));
  // Every byte comes back as read, padding included, so nonzero padding from a file is written
  // back unchanged rather than as zeros.
  EXPECT_EQ(readFile(out), bytes);
  EXPECT_NE(log.str().find(out + " saved.\n"), std::string::npos);
  std::remove(in.c_str());
  std::remove(out.c_str());
}

// A field no control could have written goes back to its default with a line
// naming it; every other field and the locked names are kept.
TEST(PersistedParametersTest, OutOfRangeFieldsGoBackToTheirDefaults) {
  auto i32 = [](std::vector<uint8_t>& b, size_t off, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[off + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  auto f32 = [&](std::vector<uint8_t>& b, size_t off, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    i32(b, off, u);
  };
  const float nan = std::nanf("");
  // Messages show each value as the field's type reads it: 0xFFFFFFFF in the dwell field is the
  // signed -1, and NaN and infinity count as outside every float range.
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* message;
  } cases[] = {
      {"keys", [&](auto& b) { i32(b, 4, 2000000000); }, "number of keys 2000000000 is outside 1 to 36; set to 12"},
      {"keys 0", [&](auto& b) { i32(b, 4, 0); }, "number of keys 0 is outside 1 to 36; set to 12"},
      {"dwell", [&](auto& b) { i32(b, 8, 0xFFFFFFFF); }, "dwell time -1 is outside 1 to 20; set to 10"},
      {"alive", [&](auto& b) { i32(b, 64, 0); }, "button alive time 0 is outside 5 to 40; set to 15"},
      {"sensitivity", [&](auto& b) { i32(b, 0, 4); }, "velocity sensitivity 4 is outside 1 to 3; set to 2"},
      {"first note", [&](auto& b) { b[22] = 7; }, "first note 7 is outside 0 to 6; set to 0"},
      {"notes per step", [&](auto& b) { i32(b, 44, 16); }, "notes per step 16 is outside 1 to 15; set to 2"},
      {"notation", [&](auto& b) { i32(b, 52, 3); }, "notation 3 is outside 0 to 2; set to 1"},
      {"fixation", [&](auto& b) { i32(b, 72, 0); }, "gaze responsiveness 0 is outside 1 to 50; set to 2"},
      {"semitone radius", [&](auto& b) { f32(b, 36, nan); }, "semitones radius factor nan is outside 0.5 to 2; set to 1"},
      {"inner NaN", [&](auto& b) { f32(b, 28, nan); }, "inner radius factor nan is outside 0 to 2.5; set to 0.6"},
      {"outer Inf", [&](auto& b) { f32(b, 32, INFINITY); }, "outer radius factor inf is outside 0 to 2.52; set to 1.1"},
      {"inner over outer", [&](auto& b) { f32(b, 28, 1.5f); },
       "inner radius factor 1.5 is not below the outer radius factor 1.1; both set to 0.6 and 1.1"},
  };
  const std::string path = tempPath("ranges.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = factoryRecordBytes();
    bytes[41] = 1;  // click with mouse, in range: kept
    c.edit(bytes);
    ByteWriter tail;
    tail.putI64(1);
    tail.putI64(4);
    tail.putBytes("Quit", 4);
    bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
    writeFile(path, bytes);
    PersistedParameters p;
    std::ostringstream log;
    // Each repaired field is logged with the path in front, before the import line, as the
    // expected log below spells out.
    loadParametersAtStart(p, path, log);
    EXPECT_EQ(log.str(), path + ": " + c.message + "\nsettings imported from " + path + "\n");
    // The expected record is a default-constructed one plus the kept click flag; comparing the two
    // encodings checks every field at once, padding included.
    ParameterRecord defaults;
    defaults.clickWithMouse = true;
    std::vector<uint8_t> expected, got;
    encodeRecord(defaults, &expected);
    encodeRecord(p.record, &got);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(p.lockedButtons, std::vector<std::string>{"Quit"});
  }
  std::remove(path.c_str());
}

TEST(PersistedParametersTest, OtherVersionsAndBrokenListsGiveFactoryDefaults) {
  auto withVersion = [](const char* v) {
    std::vector<uint8_t> b = factoryRecordBytes();
    // Clears all eight version bytes before copying at most eight characters, so a text of eight
    // or more characters leaves no zero terminator.
    std::memset(&b[56], 0, 8);
    std::memcpy(&b[56], v, std::min<size_t>(8, std::strlen(v)));
    b[8] = 50;  // a dwell time that must not survive
    ByteWriter t;
    // A count of zero makes the name list valid, so only the version can cause the reset.
    t.putI64(0);
    b.insert(b.end(), t.bytes().begin(), t.bytes().end());
    return b;
  };
  auto withList = [](int64_t count, int64_t firstLength) {
    std::vector<uint8_t> b = factoryRecordBytes();
    b[8] = 50;
    ByteWriter t;
    // Only the four bytes of Quit follow the first length, so a length other than 4 or a count
    // above 1 runs past the end of the file.
    t.putI64(count);
    t.putI64(firstLength);
    t.putBytes("Quit", 4);
    b.insert(b.end(), t.bytes().begin(), t.bytes().end());
    return b;
  };
  std::vector<uint8_t> shortRecord = factoryRecordBytes();
  // 70 bytes is six short of the 76-byte record.
  shortRecord.resize(70);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"older version", withVersion("1.1.1")},
      {"version without terminator", withVersion("1.1.2abc")},
      {"empty file", {}},
      {"shorter than the record", shortRecord},
      {"record without a count", factoryRecordBytes()},
      {"absurd name count", withList(INT64_C(1) << 60, 4)},
      {"negative name count", withList(-1, 4)},
      {"name length past the end", withList(1, INT64_C(1) << 40)},
      {"negative name length", withList(1, -4)},
      {"second name missing", withList(2, 4)},
  };
  const std::string path = tempPath("other_version.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path, c.bytes);
    PersistedParameters p;
    // Stale values set before the import show that the reset replaces every field and empties the
    // list, not just the fields that were read.
    p.lockedButtons = {"stale"};
    p.record.dwellTime = 33;
    std::ostringstream log;
    // These files open and are reset, so importFile still returns true; false is seen only for a
    // file that cannot be opened.
    EXPECT_TRUE(p.importFile(path, log));
    EXPECT_EQ(log.str(), "Settings file seems to belong to an older version. Settings set to factory defaults\n");
    EXPECT_EQ(p.record.dwellTime, 10);
    EXPECT_EQ(p.record.versionText(), "1.1.2");
    EXPECT_TRUE(p.lockedButtons.empty());
  }
  std::remove(path.c_str());
}

TEST(PersistedParametersTest, StartReducesTransposeAndExitStoresReverbOff) {
  const struct {
    int16_t saved;
    int16_t loaded;
  } cases[] = {{14, 2}, {-13, -1}, {12, 0}, {5, 5}};
  const std::string path = tempPath("restart.dat");
  for (const auto& c : cases) {
    PersistedParameters p;
    p.record.transpose = c.saved;
    p.record.reverb = true;
    std::ostringstream log;
    ASSERT_TRUE(saveParametersAtExit(p, path, log));
    PersistedParameters next;
    loadParametersAtStart(next, path, log);
    EXPECT_EQ(next.record.transpose, c.loaded) << c.saved;
    // Reverb was on when saved but is off after the restart.
    EXPECT_FALSE(next.record.reverb);
  }
  std::remove(path.c_str());
}

TEST(PersistedParametersTest, MissingFileGivesFactoryDefaultsAndTheMessage) {
  PersistedParameters p;
  p.record.numberOfKeys = 30;
  p.lockedButtons = {"x"};
  std::ostringstream log;
  // The factory reset is checked only after loadParametersAtStart, which falls back to defaults
  // when the file cannot be opened.
  EXPECT_FALSE(p.importFile(tempPath("does/not/exist.dat"), log));
  EXPECT_EQ(log.str(), "Cannot open input setting file\n");
  loadParametersAtStart(p, tempPath("does/not/exist.dat"), log);
  EXPECT_EQ(p.record.numberOfKeys, 12);
  EXPECT_TRUE(p.lockedButtons.empty());
}

// A settings file that is a folder or a device must not abort every start.
TEST(PersistedParametersTest, SettingsPathThatIsNoFileGivesFactoryDefaultsAndNamesIt) {
  const std::string folder = tempPath("settings_folder.dat");
  ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
  // Both paths get the generic line followed by the path and a reason that tells a folder apart
  // from any other file that is not regular.
  for (const std::string& path : {folder, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    PersistedParameters p;
    p.record.numberOfKeys = 30;
    std::ostringstream log;
    loadParametersAtStart(p, path, log);
    EXPECT_EQ(p.record.numberOfKeys, 12);
    const std::string why = path == folder ? "is a directory, not a file" : "is not a regular file";
    EXPECT_EQ(log.str(), "Cannot open input setting file\n" + path + ": " + why + "\n");
  }
  // On POSIX systems std::remove also deletes an empty folder.
  std::remove(folder.c_str());
}

TEST(PersistedParametersTest, FailedSaveReportsAndLeavesNothingBehind) {
  const std::string dir = tempPath("");
  PersistedParameters p;
  std::ostringstream log;
  const std::string bad = dir + "no_such_folder/SorvaneSettings.dat";
  EXPECT_FALSE(p.exportFile(bad, log));
  // Opening the output fails when a folder on the path is missing, and the message names the full
  // target.
  EXPECT_EQ(log.str(), "Cannot open output setting file " + bad + "\n");

  // A target that cannot be replaced (a folder) leaves no temporary behind.
  const std::string folder = dir + "settings_is_a_folder";
  std::remove(folder.c_str());
  ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
  std::ostringstream log2;
  // A folder cannot be replaced by a file, so the save fails and says the previous file is kept;
  // the check below looks for the target name with .tmp appended.
  EXPECT_FALSE(p.exportFile(folder, log2));
  EXPECT_FALSE(std::ifstream(folder + ".tmp").good());
  EXPECT_NE(log2.str().find("the previous file is kept"), std::string::npos);
  std::remove(folder.c_str());

  // A successful save replaces the old file whole and leaves no temporary.
  const std::string path = dir + "replace.dat";
  // The old file is longer than the new encoding; an exact match afterwards shows that none of its
  // 500 bytes remain past the new end.
  writeFile(path, std::vector<uint8_t>(500, 0xEE));
  ASSERT_TRUE(p.exportFile(path, log2));
  EXPECT_EQ(readFile(path), p.encode());
  EXPECT_FALSE(std::ifstream(path + ".tmp").good());
  std::remove(path.c_str());
}

TEST(PersistedParametersTest, LockedNameListAddsOnceAndRemoves) {
  PersistedParameters p;
  p.addName("Quit");
  // A second add of the same name is ignored, and names keep the order in which they were first
  // added.
  p.addName("Quit");
  p.addName("Options");
  EXPECT_EQ(p.lockedButtons, (std::vector<std::string>{"Quit", "Options"}));
  p.removeName("Quit");
  EXPECT_FALSE(p.containsName("Quit"));
  EXPECT_TRUE(p.containsName("Options"));
  p.setFactoryDefaults();
  EXPECT_TRUE(p.lockedButtons.empty());
}

}  // namespace
}  // namespace sorvane
