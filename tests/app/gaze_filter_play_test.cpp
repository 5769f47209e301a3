// The gaze filter where the player meets it: the simulated player's noisy
// gaze through the whole program (`sorvane play` in process) on a default
// song, with the shipped settings (the adaptive filter), with
// "fixationDispersion" set (the classic filter), and started from a gaze
// check kept in the user folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/headless_runner.h"
#include "cli/bot.h"
#include "gaze/gaze_check.h"
#include "midi/note_output.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 1366, kH = 768;

struct Played {
  double matchedShare = 0;
  double meanErrorMs = 0;
  int spurious = 0;
  int scorable = 0;
  std::vector<std::string> log;
};

class GazeFilterPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvane_gaze_play_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "user");
    song_ = std::string(SORVANE_RESOURCE_DIR) + "/catalog/1-First Steps/1-Ode to Joy.xml";
    if (!fs::exists(song_)) GTEST_SKIP() << "song library not built";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The shipped resources with a "settings.txt" of our own.
  std::string resourcesWithSettings(const std::string& settings) {
    const fs::path res = dir_ / "resources";
    fs::create_directories(res);
    for (const auto& e : fs::directory_iterator(SORVANE_RESOURCE_DIR))
      if (e.path().filename() != "settings.txt") fs::create_symlink(e.path(), res / e.path().filename());
    std::ofstream(res / "settings.txt") << settings;
    return res.string() + "/";
  }

  // The bot plays the song in rhythm; its note-ons are matched to the melody
  // as the playability bench does.
  Played play(const BotOptions& base, const std::string& resources) {
    BotOptions o = base;
    o.exercise = song_;
    o.mode = BotMode::Rhythm;
    BotSong song;
    NoteLayout layout;
    std::vector<std::string> messages;
    EXPECT_TRUE(loadBotExercise(o, &song, &layout, &messages));
    PlayRun run;
    run.folders.resource = resources;
    run.folders.user = (dir_ / "user").string() + "/";
    run.exercise = song_;
    run.mode = "rhythm";
    run.keepTake = false;
    for (const GazeSample& s : sampleGaze(planFixations(song, layout, o), o)) {
      ScriptEvent e;
      e.tMs = s.tMs;
      e.kind = ScriptEventKind::Gaze;
      e.x = s.x;
      e.y = s.y;
      run.script.push_back(e);
    }
    HeadlessGraphics g(kW, kH);
    const PlayReport r = runHeadless(run, g, {});
    Played p;
    p.log = r.log;
    p.scorable = static_cast<int>(r.score.scorable);
    p.matchedShare = r.score.scorable > 0 ? static_cast<double>(r.score.matched) / r.score.scorable : 0;
    const double q = 60000.0 / song.tempo, zero = song.countDown * q;
    std::vector<double> ons;
    for (const PlayReport::Note& n : r.notes)
      if (n.on && n.source == kPlayerNote) ons.push_back(static_cast<double>(n.tMs));
    std::vector<bool> claimed(ons.size(), false);
    double sum = 0;
    int matched = 0;
    for (const ExerciseNote& m : song.melody) {
      if (m.keyIndex == kRestKey) continue;
      const double at = zero + song.msAt(m.start) + o.trackerLatencyMs;
      int best = -1;
      for (size_t i = 0; i < ons.size(); ++i)
        if (!claimed[i] && std::fabs(ons[i] - at) <= 0.5 * q &&
            (best < 0 || std::fabs(ons[i] - at) < std::fabs(ons[static_cast<size_t>(best)] - at)))
          best = static_cast<int>(i);
      if (best < 0) continue;
      claimed[static_cast<size_t>(best)] = true;
      sum += std::fabs(ons[static_cast<size_t>(best)] - at);
      ++matched;
    }
    p.meanErrorMs = matched > 0 ? sum / matched : 1e9;
    p.spurious = static_cast<int>(std::count(claimed.begin(), claimed.end(), false));
    return p;
  }

  fs::path dir_;
  std::string song_;
};

// The player of the old figures (20 px of jitter, 60 Hz, blinks): with the
// shipped settings every note is matched, in time, with no stray note; the
// same gaze through the classic filter plays late.
TEST_F(GazeFilterPlayTest, NoisyTrackerPlaysInTimeWithTheShippedSettings) {
  BotOptions o;  // the bot's defaults: 20 px, 60 Hz, blinks
  for (uint64_t seed : {1, 2}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    o.seed = seed;
    const Played adaptive = play(o, std::string(SORVANE_RESOURCE_DIR) + "/");
    ASSERT_GT(adaptive.scorable, 10);
    EXPECT_GE(adaptive.matchedShare, 0.97);
    EXPECT_LE(adaptive.meanErrorMs, 40);
    EXPECT_EQ(adaptive.spurious, 0);

    const Played classic = play(o, resourcesWithSettings("fixationDispersion 7\n"));
    EXPECT_GT(classic.meanErrorMs, adaptive.meanErrorMs + 20);
    fs::remove_all(dir_ / "resources");
  }
}

// A slow and a fast tracker play alike: the thresholds are in ms and px,
// not samples. A 30 Hz tracker's second sample alone comes 33 ms after the
// first; with heavy-tailed noise it waits a sample more now and then rather
// than play a wild pair of samples.
TEST_F(GazeFilterPlayTest, SlowAndFastTrackersPlayAlike) {
  struct Case {
    double rate;
    bool heavy;
    double maxMeanMs;
  } cases[] = {{30, false, 50}, {120, false, 40}, {30, true, 60}, {120, true, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + (c.heavy ? " heavy-tailed" : " Gaussian"));
    BotOptions o;
    o.rate = c.rate;
    o.trackerLatencyMs = 30;
    if (c.heavy) {
      o.noiseTail = NoiseTail::Heavy;
      o.lossEveryS = 10;
    }
    const Played p = play(o, std::string(SORVANE_RESOURCE_DIR) + "/");
    EXPECT_GE(p.matchedShare, 0.97);
    EXPECT_LE(p.meanErrorMs, c.maxMeanMs);
    EXPECT_LE(p.spurious, 1);
  }
}

// A player with nystagmus: the swing is averaged, not played.
TEST_F(GazeFilterPlayTest, NystagmusIsAveragedNotPlayed) {
  BotOptions o;
  o.nystagmusPx = 45;
  o.nystagmusHz = 4;
  const Played p = play(o, std::string(SORVANE_RESOURCE_DIR) + "/");
  EXPECT_GE(p.matchedShare, 0.95);
  EXPECT_LE(p.spurious, 1);
}

// The last gaze check in the user folder is where the filter starts; a
// damaged one is named in the log and left out.
TEST_F(GazeFilterPlayTest, FilterStartsFromTheGazeCheck) {
  BotOptions o;
  o.blinkEveryS = 0;
  std::ofstream(dir_ / "user" / kGazeCheckFile) << "rate 60\nnoise 20\nspread 20\noscillation 0\nvalid 1\n";
  const Played seeded = play(o, std::string(SORVANE_RESOURCE_DIR) + "/");
  const std::string line = std::string("Gaze filter: starting from the gaze check in <user folder>/") + kGazeCheckFile;
  EXPECT_NE(std::find(seeded.log.begin(), seeded.log.end(), line), seeded.log.end());
  EXPECT_GE(seeded.matchedShare, 0.97);

  std::ofstream(dir_ / "user" / kGazeCheckFile, std::ios::trunc) << "rate 60\nnoise -3\n";
  const Played damaged = play(o, std::string(SORVANE_RESOURCE_DIR) + "/");
  bool named = false;
  for (const std::string& l : damaged.log) named |= l.find("gazeCheck.txt:2: \"noise\" needs a number") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_GE(damaged.matchedShare, 0.97);
}

// The gaze check page, opened from the advanced page: the player looks at
// the five targets; the result is kept in the user folder and told on the page.
TEST_F(GazeFilterPlayTest, GazeCheckPageKeepsItsResult) {
  PlayRun run;
  run.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
  run.folders.user = (dir_ / "user").string() + "/";
  run.keepTake = false;
  auto event = [](int64_t t, ScriptEventKind kind, float x = 0, float y = 0, int key = 0, bool alt = false) {
    ScriptEvent e;
    e.tMs = t;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.key = key;
    e.alt = alt;
    return e;
  };
  run.script.push_back(event(500, ScriptEventKind::Key, 0, 0, 'X', true));  // the advanced page
  run.script.push_back(event(1000, ScriptEventKind::Click, 0.46f * kW, 0.58f * kH));
  BotOptions o;
  o.mode = BotMode::GazeCheck;
  o.startMs = 1000;
  o.nystagmusPx = 40;
  NoteLayout layout;
  layout.computeGeometry(kW, kH);
  for (const GazeSample& s : sampleGaze(planFixations(BotSong{}, layout, o), o))
    if (s.tMs > 1000) run.script.push_back(event(s.tMs, ScriptEventKind::Gaze, s.x, s.y));
  run.script.push_back(event(12500, ScriptEventKind::End));
  HeadlessGraphics g(kW, kH);
  const PlayReport r = runHeadless(run, g, {});

  bool opened = false;
  for (const PlayReport::Named& p : r.pages) opened |= p.name == "gazeCheck";
  EXPECT_TRUE(opened);
  const std::string kept = std::string("Gaze check kept in <user folder>/") + kGazeCheckFile;
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), kept), r.log.end());
  GazePrecision p;
  std::string error;
  ASSERT_TRUE(loadGazeCheck((dir_ / "user").string() + "/", &p, &error)) << error;
  EXPECT_NEAR(p.rateHz, 60, 3);
  EXPECT_GT(p.oscillationPx, 20);
}

}  // namespace
}  // namespace sorvane
