/*
 * Checks the settings inspector: which file names it takes as the binary parameter file or as a
 * text configuration file, and what it prints for each, as JSON or as plain text. It returns
 * status 0 when the file was read without a problem and 1 when it reported one or fell back to
 * factory defaults.
 */
#include "cli/inspect_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "settings/persisted_parameters.h"

namespace sorvane {
namespace {

std::string writeTemp(const std::string& name, const std::string& text) {
  const std::string dir = ::testing::TempDir() + "inspect_settings/";
  // mkdir -p also succeeds when the folder already exists, so every test can call this helper; the
  // returned status is not checked.
  std::system(("mkdir -p '" + dir + "'").c_str());
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // path is returned.
  std::ofstream(dir + name, std::ios::binary) << text;
  return dir + name;
}

TEST(InspectSettingsTest, RecognisesFilesByName) {
  // Recognition goes by the base name: the leading folders do not matter, and not every .txt name
  // counts.
  EXPECT_TRUE(isParameterFile("/home/u/.config/sorvane/SorvaneSettings.dat"));
  EXPECT_TRUE(isConfigTextFile("res/Scales.txt"));
  EXPECT_TRUE(isConfigTextFile("settings.txt"));
  EXPECT_FALSE(isConfigTextFile("sounds.txt"));
}

TEST(InspectSettingsTest, ParameterFileShowsFieldsAndLockedNames) {
  PersistedParameters p;
  p.record.transpose = -3;
  p.addName("Quit");
  const std::string path = ::testing::TempDir() + "inspect_SorvaneSettings.dat";
  std::ostringstream log;
  ASSERT_TRUE(p.exportFile(path, log));

  std::ostringstream out, err;
  EXPECT_EQ(inspectParameterFile({path, true}, out, err), 0);
  const std::string json = out.str();
  EXPECT_NE(json.find("\"transpose\":-3"), std::string::npos) << json;
  EXPECT_NE(json.find("\"version\":\"1.1.2\""), std::string::npos);
  EXPECT_NE(json.find("\"lockedButtons\":[\"Quit\"]"), std::string::npos);

  // Truncating the file to five bytes, shorter than the record, makes the inspector fall back to
  // factory defaults, say so and return 1.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "short";
  std::ostringstream out2;
  EXPECT_EQ(inspectParameterFile({path, false}, out2, err), 1);
  EXPECT_NE(out2.str().find("factory defaults"), std::string::npos);
  std::remove(path.c_str());
}

TEST(InspectSettingsTest, TextFilesShowWhatWasReadAndReported) {
  std::ostringstream out, err;
  const std::string scales = writeTemp("scales.txt", "h\nMajor,0,0 2 4 5 7 9 11,0,1\nBad\n");
  EXPECT_EQ(inspectConfigTextFile({scales, false}, out, err), 1);
  EXPECT_NE(out.str().find("Major: root 0, semitones on, keys 0 2 4 5 7 9 11 12"), std::string::npos);
  EXPECT_NE(out.str().find(scales + ":3: expected ',' after the scale name; line skipped"), std::string::npos);

  std::ostringstream json;
  const std::string settings = writeTemp("settings.txt", "midicc_distance 7 10\n");
  EXPECT_EQ(inspectConfigTextFile({settings, true}, json, err), 0);
  // Here the first word becomes the JSON key and the rest of the line its string value.
  EXPECT_NE(json.str().find("\"midicc_distance\":\"7 10\""), std::string::npos) << json.str();

  std::ostringstream chords;
  // The # line is passed over; the chord line prints as set name, chord name and its notes in
  // parentheses.
  const std::string chordFile = writeTemp("chords.txt", "# hi\nTriads,C 0 4 7\n");
  EXPECT_EQ(inspectConfigTextFile({chordFile, false}, chords, err), 0);
  EXPECT_NE(chords.str().find("Triads: C (0 4 7)"), std::string::npos);
}

}  // namespace
}  // namespace sorvane
