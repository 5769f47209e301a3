// The gaze check measured on the simulated player's looks at its five
// targets, told in words, and kept in "gazeCheck.txt".

#include "gaze/gaze_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "cli/bot.h"

namespace sorvane {
namespace {

// The same size goes to the simulated player and to the analyser, so the planned targets and the
// measured ones line up.
constexpr int kW = 1366, kH = 768;

// Runs the simulated player's gaze-check plan through sampleGaze and keeps only time and position;
// the options are copied, so the caller's base stays as it was.
std::vector<GazeCheckSample> checkSamples(const BotOptions& base) {
  BotOptions o = base;
  o.mode = BotMode::GazeCheck;
  o.width = kW;
  o.height = kH;
  NoteLayout layout;
  // The layout needs its geometry for this screen before planFixations can place the targets.
  layout.computeGeometry(kW, kH);
  std::vector<GazeCheckSample> out;
  for (const GazeSample& s : sampleGaze(planFixations(BotSong{}, layout, o), o)) out.push_back({s.tMs, s.x, s.y});
  return out;
}

// True when any line contains the words as a substring, so a phrase can be checked without
// matching a whole sentence.
bool mentions(const std::vector<std::string>& lines, const std::string& words) {
  for (const std::string& l : lines)
    if (l.find(words) != std::string::npos) return true;
  return false;
}

// Each kind of player and tracker shows in the figure that belongs to it,
// and only there.
TEST(GazeCheck, MeasuresWhatThePlayerAndTrackerDo) {
  // Per case: exclusive bounds on the measured noise, and whether a swing is expected, whether the
  // lost share summed over the targets passes 25, and whether the first corner target lies more
  // than 40 px off.
  struct Case {
    const char* name;
    std::function<void(BotOptions*)> set;
    float noiseLow, noiseHigh;
    bool oscillation;
    bool lost;
    bool offCorners;
  } cases[] = {
      {"precise", [](BotOptions* o) { o->noisePx = 8; o->offsetPx = 0; o->blinkEveryS = 0; }, 6, 10, false, false, false},
      {"noisy", [](BotOptions* o) { o->noisePx = 25; o->offsetPx = 0; o->blinkEveryS = 0; }, 20, 30, false, false, false},
      {"nystagmus", [](BotOptions* o) { o->noisePx = 12; o->offsetPx = 0; o->blinkEveryS = 0; o->nystagmusPx = 45; },
       9, 16, true, false, false},
      {"losing the eyes", [](BotOptions* o) { o->noisePx = 12; o->offsetPx = 0; o->blinkEveryS = 0.8; o->blinkMs = 200; },
       9, 16, false, true, false},
      {"calibration off at the edges",
       [](BotOptions* o) { o->noisePx = 8; o->offsetPx = 0; o->blinkEveryS = 0; o->edgeOffsetPx = 200; }, 6, 10, false,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BotOptions o;
    c.set(&o);
    const GazeCheckResult r = analyseGazeCheck(checkSamples(o), 0, kW, kH);
    ASSERT_TRUE(r.valid);
    ASSERT_EQ(r.targets.size(), 5u);
    EXPECT_NEAR(r.overall.rateHz, 60, 2);
    EXPECT_GT(r.overall.noisePx, c.noiseLow);
    EXPECT_LT(r.overall.noisePx, c.noiseHigh);
    EXPECT_EQ(r.overall.oscillationPx > 0, c.oscillation);
    if (c.oscillation) {
      EXPECT_NEAR(r.overall.oscillationPx, 45, 12);
      EXPECT_NEAR(r.oscillationHz, 4, 1);
    }
    double lost = 0;
    for (const GazeCheckTarget& t : r.targets) lost += t.lostPercent;
    // The lost percentages are summed over the five targets, not averaged, before comparing with
    // 25.
    EXPECT_EQ(lost > 25, c.lost) << lost;
    // The centre stays on target; the corners are off only when the calibration is.
    EXPECT_LT(r.targets[0].offsetPx(), 12);
    EXPECT_EQ(r.targets[1].offsetPx() > 40, c.offCorners);
    const std::vector<std::string> words = describeGazeCheck(r);
    // Every case, flagged or not, is told in six lines.
    ASSERT_EQ(words.size(), 6u);
    EXPECT_TRUE(mentions(words, "The instrument now starts from these figures"));
    EXPECT_EQ(mentions(words, "as in nystagmus"), c.oscillation);
    EXPECT_EQ(mentions(words, "calibrate again"), c.offCorners);
  }
}

TEST(GazeCheck, TooFewSamplesSayWhatToDo) {
  std::vector<GazeCheckSample> s;
  // Samples every 17 ms for 2 s, all on the screen centre, so only the first target gets any.
  for (int t = 0; t < 2000; t += 17) s.push_back({t, 683, 384});  // the first target only
  const GazeCheckResult r = analyseGazeCheck(s, 0, kW, kH);
  EXPECT_FALSE(r.valid);
  const std::vector<std::string> words = describeGazeCheck(r);
  EXPECT_TRUE(mentions(words, "Not enough gaze samples"));
  EXPECT_TRUE(mentions(words, "Target 2 (top left): too few samples"));
}

// The result is kept in the user folder; the filter's figures come back
// from it; a damaged file is named with its line and not used.
TEST(GazeCheck, FileKeepsTheFiguresTheFilterStartsFrom) {
  namespace fs = std::filesystem;
  // The process id keeps runs that share a temp folder from reading each other's file.
  const fs::path dir = fs::path(::testing::TempDir()) / ("gaze_check_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string folder = dir.string() + "/";
  BotOptions o;
  o.nystagmusPx = 40;
  const GazeCheckResult r = analyseGazeCheck(checkSamples(o), 0, kW, kH);
  std::string error;
  GazePrecision p;
  // A missing file is not an error: false comes back with the error left empty.
  EXPECT_FALSE(loadGazeCheck(folder, &p, &error));  // none yet: no error either
  EXPECT_EQ(error, "");
  ASSERT_TRUE(saveGazeCheck(folder, r, &error)) << error;
  ASSERT_TRUE(loadGazeCheck(folder, &p, &error)) << error;
  // The loaded figures match the saved result within 0.05.
  EXPECT_NEAR(p.rateHz, r.overall.rateHz, 0.05);
  EXPECT_NEAR(p.noisePx, r.overall.noisePx, 0.05);
  EXPECT_NEAR(p.oscillationPx, r.overall.oscillationPx, 0.05);

  struct Bad {
    std::string text, message;
  } bad[] = {
      {"rate 60\nnoise lots\n", "gazeCheck.txt:2: \"noise\" needs a number from 0 to 100000, not \"lots\""},
      {"# nothing\n", "gazeCheck.txt: no gaze check figures in it"},
      {"rate 60\nnoise 10\nvalid 0\n", "gazeCheck.txt: the gaze check did not get enough samples"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    // Overwrites the saved file in place, so each bad text is the whole content loadGazeCheck
    // reads.
    std::ofstream(dir / kGazeCheckFile, std::ios::trunc) << b.text;
    EXPECT_FALSE(loadGazeCheck(folder, &p, &error));
    // Checked as a substring, so the message may sit inside a longer error.
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvane
