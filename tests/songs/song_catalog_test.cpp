/*
 * Exercises the song catalog on real directories built under the test temporary folder. It covers
 * label and level parsing from file names, natural ordering, grid geometry and paging, and labels
 * taken from XML titles and folder name files. It also covers selection and navigation between
 * folders. Each test writes empty or small files, constructs a SongCatalog on the directory and
 * calls buildRoot before it reads entries, grid values or page state.
 */
#include "songs/song_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>
#include <sys/stat.h>

namespace sorvane {
namespace {

// Each test gets its own directory under the gtest temporary folder; the mkdir result is ignored,
// so a directory left from an earlier run is reused with whatever files it still holds.
std::string makeDir(const std::string& name) {
  std::string dir = ::testing::TempDir() + "/catalog_" + name;
  mkdir(dir.c_str(), 0755);
  return dir;
}

// The temporary stream creates or truncates the file, so the default empty text gives an empty
// file, which is enough for .csv entries whose labels here come from the file name alone.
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
  // The cases expect this: the text up to the first hyphen is dropped, a numeric prefix becomes
  // the level and any other prefix gives level 0, and the label stops at the first dot after it,
  // so "x-Jingle-Bells.v2.csv" gives "Jingle-Bells".
  for (const Case& c : cases) {
    std::string label;
    // -1 marks a level the call never wrote.
    int level = -1;
    labelFromFileName(c.name, label, level);
    EXPECT_EQ(label, c.label) << c.name;
    EXPECT_EQ(level, c.level) << c.name;
  }
}

TEST(SongCatalog, GridSideGrowsWithTheEntries) {
  // The side is the smallest square with room for the entries plus the Play Free cell: 3 entries
  // need 4 cells, side 2; 8 need 9, side 3; 9 need 10, side 4.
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
  // On a side of 3 a cell's centre is (column + 0.5) / 3 scaled by 0.6 across and (row + 0.55) / 3
  // scaled by 0.9 down; Play Free's row is scaled by 0.98 and its button is larger.
  const CatalogEntry& e = cat.entries()[5];  // row 1, column 2 of 3
  EXPECT_FLOAT_EQ(e.centreX, 2.5f / 3 * 0.6f);
  EXPECT_FLOAT_EQ(e.centreY, 1.55f / 3 * 0.9f);
  EXPECT_FLOAT_EQ(e.size, 0.43f / 3);
  EXPECT_FLOAT_EQ(cat.playFree().centreY, 2.55f / 3 * 0.98f);
  EXPECT_FLOAT_EQ(cat.playFree().size, 0.47f / 3);
}

TEST(SongCatalog, FileNamesSortWithTheirNumbersAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"2-Song.csv", "10-Song.csv", true},
      {"10-Song.csv", "2-Song.csv", false},
      {"Song 9.xml", "Song 10.xml", true},
      {"a.csv", "b.csv", true},
      {"007-x.csv", "8-x.csv", true},   // leading zeros do not make a number larger
      {"x.csv", "x.csv", false},
      {"abc", "abc1", true},
  };
  // Runs of digits compare by value, so 2 sorts before 10 and 007 before 8; a name that is a
  // prefix of another sorts first, and equal names are not less.
  for (const Case& c : cases) EXPECT_EQ(naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;

  std::string dir = makeDir("natural");
  // The files are written out of order, so the listing must sort them by number rather than by
  // byte.
  for (const char* name : {"10-Ten.csv", "2-Two.csv", "1-One.csv"}) writeFile(dir + "/" + name);
  SongCatalog cat(dir);
  cat.buildRoot();
  ASSERT_EQ(cat.entries().size(), 3u);
  EXPECT_EQ(cat.entries()[0].label, "One");
  EXPECT_EQ(cat.entries()[1].label, "Two");
  EXPECT_EQ(cat.entries()[2].label, "Ten");
}

// A user's folder of 120 songs: thirteen per page on a 4 x 4 grid, the page
// turned by "previous" and "next", every entry on exactly one page.
TEST(SongCatalog, ALongFolderShowsItsEntriesPageByPage) {
  // Three of the 16 cells on a 4 x 4 grid go to Previous, Next and Play Free, leaving 13 for
  // entries; 15 entries plus Play Free fill 16 cells exactly, so that folder needs no pages.
  std::string dir = makeDir("long");
  for (int i = 1; i <= 120; ++i) writeFile(dir + "/" + std::to_string(i) + "-Song.csv");
  SongCatalog cat(dir);
  cat.buildRoot();
  ASSERT_TRUE(cat.paged());
  EXPECT_EQ(cat.gridSize(), 4);
  EXPECT_EQ(cat.pageCount(), 10);  // 9 x 13 + 3
  EXPECT_FALSE(cat.previousPage());
  std::vector<int> seen(120, 0);
  for (int page = 0; page < cat.pageCount(); ++page) {
    EXPECT_EQ(cat.page(), page);
    int shown = 0;
    for (int i = 0; i < 120; ++i) {
      if (!cat.onPage(i)) continue;
      ++seen[static_cast<size_t>(i)];
      ++shown;
      EXPECT_GE(cat.entries()[static_cast<size_t>(i)].size, 0.43f / 4);
    }
    EXPECT_EQ(shown, page < 9 ? 13 : 3);
    // nextPage reports whether it moved, so it is false only on page 9, which leaves the catalog
    // on the last page for the previousPage check below.
    EXPECT_EQ(cat.nextPage(), page + 1 < cat.pageCount());
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 120);
  EXPECT_TRUE(cat.previousPage());
  EXPECT_EQ(cat.page(), 8);
  // Entry 13 opens page 1 in the first cell; the page buttons sit before Play Free.
  EXPECT_FLOAT_EQ(cat.entries()[13].centreX, cat.entries()[0].centreX);
  EXPECT_FLOAT_EQ(cat.previousButton().centreX, 1.5f / 4 * 0.6f);
  EXPECT_FLOAT_EQ(cat.nextButton().centreX, 2.5f / 4 * 0.6f);
  EXPECT_FLOAT_EQ(cat.nextButton().centreY, 3.55f / 4 * 0.9f);
  // Fifteen entries still fit on one grid.
  std::string small = makeDir("fifteen");
  for (int i = 1; i <= 15; ++i) writeFile(small + "/" + std::to_string(i) + "-Song.csv");
  SongCatalog fits(small);
  fits.buildRoot();
  EXPECT_FALSE(fits.paged());
  EXPECT_EQ(fits.gridSize(), 4);
}

// Entries keep byte order, so digits and capitals come before lowercase names; folders get a
// trailing slash and the name from their folderName.txt, XML songs their title, a missing title
// gives Unknown Title and unreadable XML falls back to the file-name label, while .txt files are
// not listed.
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
  // Entering a folder resets lastLoaded to -1 and moves the selection to Play Free.
  EXPECT_EQ(cat.select(), SongCatalog::Action::EnteredFolder);
  EXPECT_FALSE(cat.atRoot());
  EXPECT_EQ(cat.lastLoaded(), -1);
  ASSERT_EQ(cat.entries().size(), 1u);
  EXPECT_EQ(cat.entries()[0].label, "inner");
  EXPECT_TRUE(cat.playFreeSelected());

  cat.selectEntry(0);
  EXPECT_EQ(cat.select(), SongCatalog::Action::LoadExercise);
  // After a failed load the selection falls back to Play Free, so the next select returns
  // PlayFree.
  cat.loadFailed(true);  // its MIDI file is missing
  EXPECT_TRUE(cat.playFreeSelected());
  EXPECT_EQ(cat.select(), SongCatalog::Action::PlayFree);

  // back returns true only away from the root, and it rebuilds the parent's listing.
  EXPECT_TRUE(cat.back());
  EXPECT_EQ(cat.entries().size(), 2u);
  EXPECT_EQ(cat.shownFolder(), dir);
}

}  // namespace
}  // namespace sorvane
