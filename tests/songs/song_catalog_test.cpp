#include "songs/song_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace sorvane {
namespace {

std::string makeDir(const std::string& name) {
  std::string dir = ::testing::TempDir() + "/catalog_" + name;
  mkdir(dir.c_str(), 0755);
  return dir;
}

void writeFile(const std::string& path, const std::string& text = "") { std::ofstream(path) << text; }

TEST(SongCatalog, LabelsFromFileNames) {
  struct Case {
    const char* name;
    const char* label;
    int level;
  } cases[] = {
      {"2-Ode to Joy.csv", "Ode to Joy", 2},
      {"Ode-2.csv", "2", 0},
      {"Greensleeves.csv", "Greensleeves", 0},
      {"x-Jingle-Bells.v2.csv", "Jingle-Bells", 0},
  };
  for (const Case& c : cases) {
    std::string label;
    int level = -1;
    labelFromFileName(c.name, label, level);
    EXPECT_EQ(label, c.label) << c.name;
    EXPECT_EQ(level, c.level) << c.name;
  }
}

TEST(SongCatalog, GridSideGrowsWithTheEntries) {
  for (auto [count, side] : {std::pair{0, 1}, {3, 2}, {8, 3}, {9, 4}}) {
    std::string dir = makeDir("grid" + std::to_string(count));
    for (int i = 0; i < count; ++i) writeFile(dir + "/s" + std::to_string(i) + ".csv");
    SongCatalog cat(dir);
    cat.buildRoot();
    EXPECT_EQ(cat.gridSize(), side) << count;
    EXPECT_TRUE(cat.playFreeSelected());
  }
  SongCatalog cat(makeDir("grid8"));
  cat.buildRoot();
  const CatalogEntry& e = cat.entries()[5];  // row 1, column 2 of 3
  EXPECT_FLOAT_EQ(e.centreX, 2.5f / 3 * 0.6f);
  EXPECT_FLOAT_EQ(e.centreY, 1.55f / 3 * 0.9f);
  EXPECT_FLOAT_EQ(e.size, 0.43f / 3);
  EXPECT_FLOAT_EQ(cat.playFree().centreY, 2.55f / 3 * 0.98f);
  EXPECT_FLOAT_EQ(cat.playFree().size, 0.47f / 3);
}

TEST(SongCatalog, ListsExercisesAndFoldersWithTheirLabels) {
  std::string dir = makeDir("labels");
  writeFile(dir + "/1-Scale.csv");
  writeFile(dir + "/a.xml", "<song><title>Amazing|Grace</title></song>");
  writeFile(dir + "/b.xml", "<song><tempo>80</tempo></song>");
  writeFile(dir + "/c-Broken.xml", "<song><title>");
  writeFile(dir + "/notes.txt");
  mkdir((dir + "/Folk").c_str(), 0755);
  writeFile(dir + "/Folk/folderName.txt", "<name>Folk Songs</name>");
  mkdir((dir + "/Other").c_str(), 0755);
  SongCatalog cat(dir);
  cat.buildRoot();
  std::vector<std::string> labels;
  for (const CatalogEntry& e : cat.entries()) labels.push_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Scale", "Folk Songs/", "Other/", "Amazing|Grace",
                                              "Unknown Title", "Broken"}));
  EXPECT_EQ(cat.entries()[0].level, 1);
  EXPECT_EQ(cat.entries()[1].kind, CatalogEntry::Kind::Folder);
}

TEST(SongCatalog, SelectBackAndPlayFree) {
  std::string dir = makeDir("select");
  writeFile(dir + "/song.csv");
  mkdir((dir + "/Sub").c_str(), 0755);
  writeFile(dir + "/Sub/inner.csv");
  SongCatalog cat(dir);
  cat.buildRoot();
  EXPECT_TRUE(cat.atRoot());
  EXPECT_FALSE(cat.back());

  cat.selectEntry(1);  // byte order: "Sub" before "song"
  ASSERT_EQ(cat.selectedEntry()->path, dir + "/song.csv");
  EXPECT_EQ(cat.select(), SongCatalog::Action::LoadExercise);
  EXPECT_EQ(cat.lastLoaded(), 1);
  EXPECT_EQ(cat.select(), SongCatalog::Action::None);  // already loaded

  cat.selectEntry(0);
  EXPECT_EQ(cat.select(), SongCatalog::Action::EnteredFolder);
  EXPECT_FALSE(cat.atRoot());
  EXPECT_EQ(cat.lastLoaded(), -1);
  ASSERT_EQ(cat.entries().size(), 1u);
  EXPECT_EQ(cat.entries()[0].label, "inner");
  EXPECT_TRUE(cat.playFreeSelected());

  cat.selectEntry(0);
  EXPECT_EQ(cat.select(), SongCatalog::Action::LoadExercise);
  cat.loadFailed(true);  // its MIDI file is missing
  EXPECT_TRUE(cat.playFreeSelected());
  EXPECT_EQ(cat.select(), SongCatalog::Action::PlayFree);

  EXPECT_TRUE(cat.back());
  EXPECT_EQ(cat.entries().size(), 2u);
  EXPECT_EQ(cat.shownFolder(), dir);
}

}  // namespace
}  // namespace sorvane
