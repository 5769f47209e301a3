// A song's score history: reading (bad lines skipped with their line),
// appending without losing what is there, the stars of the best score, and
// `sorvane inspect` on such a file.

#include "songs/score_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/inspect.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR bytes as written. A missing file yields an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own folder named by process id and test name, emptied before and removed
// after, so parallel runs and leftovers from earlier runs cannot mix files.
class ScoreHistoryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvane_history_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Every entry uses mode rhythm, which the reader accepts.
ScoreHistoryEntry entry(const char* when, float accuracy, float total) {
  ScoreHistoryEntry e;
  e.dateTime = when;
  e.mode = "rhythm";
  e.accuracy = accuracy;
  e.totalScore = total;
  return e;
}

TEST(ScoreHistory, ReadsGoodLinesAndNamesEachBadOne) {
  const std::string text =
      "dateTime,mode,accuracy,totalScore\r\n"
      "2026-12-13T20:41:52+01:00,rhythm,100.00,100.00\r\n"
      "\n"
      "2026-12-13T20:41:52,rhythm,100,100\n"
      "2026-12-14T08:00:00Z,dance,50,50\n"
      "2026-12-14T08:00:00Z,rhythm,abc,50\n"
      "2026-12-14T08:00:00Z,rhythm,50,101\n"
      "2026-12-14T08:00:00Z,rhythm,50\n"
      "2026-12-14T08:00:00Z,memory,80.5,77.25";  // no final newline
  ConfigMessages m;
  const auto runs = parseScoreHistory(text, "h.csv", &m);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].dateTime, "2026-12-13T20:41:52+01:00");
  EXPECT_EQ(runs[0].line, 2);
  EXPECT_FLOAT_EQ(runs[0].totalScore, 100);
  EXPECT_EQ(runs[1].mode, "memory");
  EXPECT_FLOAT_EQ(runs[1].accuracy, 80.5f);
  EXPECT_FLOAT_EQ(runs[1].totalScore, 77.25f);
  EXPECT_EQ(runs[1].line, 9);
  // Each message gives file and line and ends in line skipped, and problems counts them.
  EXPECT_EQ(m.lines, (std::vector<std::string>{
                         "h.csv:4: not an ISO 8601 date-time: \"2026-12-13T20:41:52\"; line skipped",
                         "h.csv:5: unknown mode \"dance\"; line skipped",
                         "h.csv:6: accuracy is not a number from 0 to 100: \"abc\"; line skipped",
                         "h.csv:7: total score is not a number from 0 to 100: \"101\"; line skipped",
                         "h.csv:8: expected 4 fields (dateTime,mode,accuracy,totalScore), found 3; line skipped",
                     }));
  EXPECT_EQ(m.problems, 5);
}

TEST(ScoreHistory, ForeignBytesAreSkippedWithShortMessages) {
  std::string binary(3000, '\0');
  // i * 37 wraps to a byte, and 37 shares no factor with 256, so every byte value appears,
  // newlines and commas included. The test checks only that nothing is accepted and every message
  // stays under 200 characters.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37);
  ConfigMessages m;
  EXPECT_TRUE(parseScoreHistory(binary, "x.csv", &m).empty());
  ASSERT_FALSE(m.lines.empty());
  for (const std::string& l : m.lines) EXPECT_LT(l.size(), 200u) << l;
}

TEST(ScoreHistory, StarsOfTheBestScore) {
  const struct {
    float best;
    int stars;
  } cases[] = {{-1, 0}, {0, 1}, {39.99f, 1}, {40, 2}, {59.9f, 2}, {60, 3}, {74.9f, 3}, {75, 4}, {89.9f, 4},
               {90, 5}, {100, 5}};
  // Star limits from the table: below 0 none, 1 from 0, 2 from 40, 3 from 60, 4 from 75 and 5 from
  // 90. bestTotalScore picks the highest totalScore, 88.5, not the highest accuracy, and returns
  // -1 for no runs, which earns 0 stars.
  for (const auto& c : cases) EXPECT_EQ(starsForScore(c.best), c.stars) << c.best;
  EXPECT_FLOAT_EQ(bestTotalScore({entry("a", 90, 62), entry("b", 100, 88.5f), entry("c", 50, 12)}), 88.5f);
  EXPECT_FLOAT_EQ(bestTotalScore({}), -1);
}

TEST(ScoreHistory, LocalTimeIsIso8601WithItsOffset) {
  // Whatever isoLocalTime returns for this timestamp must pass the reader's date-time check.
  // compactLocalTime must give exactly 15 characters.
  const std::string t = isoLocalTime(1797194512);
  ConfigMessages m;
  EXPECT_EQ(parseScoreHistory(t + ",rhythm,1,1\n", "t", &m).size(), 1u) << t;
  EXPECT_EQ(compactLocalTime(1797194512).size(), 15u);
}

TEST_F(ScoreHistoryFiles, AppendingKeepsEveryEarlierLine) {
  const std::string path = (dir_ / "Folk-Song-history.csv").string();
  std::string error;
  // The first append creates the file with the header line and writes the scores with two
  // decimals.
  ASSERT_TRUE(appendScoreHistory(path, entry("2026-12-13T20:00:00Z", 100, 100), &error)) << error;
  EXPECT_EQ(readAll(path), "dateTime,mode,accuracy,totalScore\n2026-12-13T20:00:00Z,rhythm,100.00,100.00\n");
  ASSERT_TRUE(appendScoreHistory(path, entry("2026-12-13T21:00:00Z", 80, 77), &error)) << error;
  ConfigMessages m;
  // Reading back shows that the second append added its line after the first and produced no
  // messages.
  const auto runs = loadScoreHistory(path, &m);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[1].totalScore, 77);
  EXPECT_TRUE(m.lines.empty());

  // Lines the reader skips, and a last line without its newline, are kept as they were.
  const std::string other = (dir_ / "edited-history.csv").string();
  // One line the reader would skip and a last line with no newline. Appending must add the missing
  // newline, keep both lines unchanged and leave no .tmp file behind.
  std::ofstream(other) << "my own notes\n2026-12-13T20:00:00Z,rhythm,50.00,40.00";
  ASSERT_TRUE(appendScoreHistory(other, entry("2026-12-13T22:00:00Z", 90, 90), &error)) << error;
  EXPECT_EQ(readAll(other),
            "my own notes\n2026-12-13T20:00:00Z,rhythm,50.00,40.00\n2026-12-13T22:00:00Z,rhythm,90.00,90.00\n");
  EXPECT_FALSE(fs::exists(other + ".tmp"));
}

TEST_F(ScoreHistoryFiles, ANameThatIsNoFileIsLeftAlone) {
  // A directory holds the history name. Appending fails with the path in the error and leaves the
  // directory's contents in place.
  const fs::path folder = dir_ / "taken-history.csv";
  fs::create_directories(folder / "inside");
  std::string error;
  EXPECT_FALSE(appendScoreHistory(folder.string(), entry("2026-12-13T20:00:00Z", 1, 1), &error));
  EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  ConfigMessages m;
  // Reading the directory counts one problem. A missing file adds none, so m.problems stays at 1
  // across both calls.
  EXPECT_TRUE(loadScoreHistory(folder.string(), &m).empty());
  EXPECT_EQ(m.problems, 1);
  EXPECT_TRUE(loadScoreHistory((dir_ / "never-history.csv").string(), &m).empty());
  EXPECT_EQ(m.problems, 1) << "a song never played has no history and no message";
}

TEST_F(ScoreHistoryFiles, InspectListsTheRunsAsJson) {
  const std::string path = (dir_ / "Folk-Song-history.csv").string();
  std::ofstream(path) << kScoreHistoryHeader << "\n2026-12-13T20:00:00Z,rhythm,100.00,95.50\nbroken\n";
  std::ostringstream out, err;
  EXPECT_EQ(runInspect({path, "--json"}, out, err), 1) << "a skipped line is reported";
  // JSON prints numbers without trailing zeros (100, 95.5), while the text form below prints
  // 95.50. Since 95.5 is at least 90, the run earns 5 stars.
  EXPECT_EQ(out.str(),
            "{\"file\":\"" + path +
                "\",\"kind\":\"scoreHistory\",\"runs\":[{\"line\":2,\"dateTime\":\"2026-12-13T20:00:00Z\","
                "\"mode\":\"rhythm\",\"accuracy\":100,\"totalScore\":95.5}],\"bestTotalScore\":95.5,\"stars\":5,"
                "\"messages\":[\"" +
                path + ":3: expected 4 fields (dateTime,mode,accuracy,totalScore), found 1; line skipped\"]}\n");
  std::ostringstream text;
  EXPECT_EQ(runInspect({path}, text, err), 1);
  EXPECT_NE(text.str().find("1 run, best total score 95.50 (5 stars)"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace sorvane
