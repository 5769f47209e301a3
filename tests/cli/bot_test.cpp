/*
 * Tests the bot that plans where a player's eyes rest for each melody note and turns that plan
 * into timed gaze samples, and the bot command that writes them as a script. BotPlayerTest builds
 * a twelve-key layout and a short song; each test calls planFixations, then sampleGaze on the same
 * plan where samples are needed, and checks points against layout.hitTest. The command tests run
 * runBot on every shipped song and on bad arguments, checking exit status, output bytes and
 * messages.
 */
#include "cli/bot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "songs/exercise_loader.h"

namespace sorvane {
namespace {

constexpr int kW = 1366, kH = 768;

// Start and duration are in quarters; at the fixture's tempo of 120 one quarter is 500 ms, as the
// timing checks below assume.
ExerciseNote note(int key, float start, float duration) {
  ExerciseNote n;
  n.keyIndex = key;
  n.start = start;
  n.duration = duration;
  return n;
}

// Twelve keys with semitone key 3 playable, at 120 quarters per minute.
class BotPlayerTest : public ::testing::Test {
 protected:
  // The melody mixes plain keys, the semitone key -3, a rest and two close notes at 4 and 4.25
  // quarters; quiet turns off noise and blinks so samples land exactly on planned points.
  BotPlayerTest() {
    layout.params.semitonesOn = true;
    layout.setKeyCount(12);
    layout.semitoneMark.assign(13, 0);
    layout.semitoneMark[3] = 1;
    layout.computeGeometry(kW, kH);
    song.tempo = song.referenceTempo = 120;
    song.countDown = 4;
    song.melody = {note(1, 0, 1), note(7, 1, 0.5f), note(-3, 1.5f, 0.5f), note(0, 2, 1),
                   note(kRestKey, 3, 1), note(4, 4, 0.25f), note(10, 4.25f, 1)};
    quiet.noisePx = 0;
    quiet.blinkEveryS = 0;
  }

  // The region a point falls in, as note selection sees it.
  std::string regionOf(float x, float y, int keyIndex) const {
    // Layout keys are zero-based while melody key indices are one-based, hence h.key + 1; a
    // semitone matches when its negated key equals the index, and the centre and outside regions
    // match kCentreKey and kRestKey.
    HitResult h = layout.hitTest(x, y);
    switch (h.region) {
      case Region::Key: return h.key + 1 == keyIndex ? "target" : "key " + std::to_string(h.key + 1);
      case Region::Semitone: return -h.key == keyIndex ? "target" : "semitone";
      case Region::Centre: return keyIndex == kCentreKey ? "target" : "centre";
      case Region::Outside: return keyIndex == kRestKey ? "target" : "outside";
      // Any other region gives "other", which never equals "target", so such a sample fails the
      // assertion.
      default: return "other";
    }
  }

  NoteLayout layout;
  BotSong song;
  BotOptions quiet;
};

TEST_F(BotPlayerTest, NoiselessFixationsSitInTheirTargetsBeforeEachNote) {
  for (BotMode mode : {BotMode::Rhythm, BotMode::Practice, BotMode::Memory}) {
    SCOPED_TRACE(static_cast<int>(mode));
    quiet.mode = mode;
    const std::vector<Fixation> plan = planFixations(song, layout, quiet);
    const std::vector<GazeSample> samples = sampleGaze(plan, quiet);
    // Only samples inside some fixation's window are checked; requiring more than half the samples
    // to be inside keeps saccades and gaps from dominating.
    size_t fixationSamples = 0;
    for (const GazeSample& s : samples) {
      for (const Fixation& f : plan) {
        if (s.tMs < f.startMs || s.tMs > f.endMs) continue;
        ++fixationSamples;
        ASSERT_EQ(regionOf(s.x, s.y, f.keyIndex), "target") << "at " << s.tMs << " ms";
      }
    }
    EXPECT_GT(fixationSamples, samples.size() / 2);
  }
  // In time: the cue comes 200 ms before each note (2 s of count-down), or
  // when the previous note starts; 150 + 40 ms later the eyes arrive.
  quiet.mode = BotMode::Rhythm;
  const std::vector<Fixation> plan = planFixations(song, layout, quiet);
  // One fixation per melody note plus two more; melody note i is plan[i + 1].
  ASSERT_EQ(plan.size(), song.melody.size() + 2);
  double previousOnset = 0;
  for (size_t i = 0; i < song.melody.size(); ++i) {
    // Four count-down quarters give 2000 ms before the first note. Example: the note at 4.25
    // quarters has onset 4125, the previous onset is 4000, so the start is max(4115, 4190) = 4190.
    const double onset = 2000 + song.melody[i].start * 500;
    EXPECT_NEAR(plan[i + 1].startMs, std::max(onset - 10, previousOnset + 190), 1e-6) << i;
    EXPECT_EQ(plan[i + 1].keyIndex, song.melody[i].keyIndex);
    previousOnset = onset;
  }
  // plan[7] is that 4.25-quarter note: 4190 ms is after its 4125 ms onset.
  EXPECT_GT(plan[7].startMs, 2000 + 4.25 * 500) << "a quarter of a quarter after the last: late";
}

TEST_F(BotPlayerTest, ShortNotesKeepTheMinimumFixation) {
  song.melody = {note(1, 0, 0.01f), note(5, 0.01f, 0.01f), note(9, 0.02f, 1)};
  const std::vector<Fixation> plan = planFixations(song, layout, quiet);
  for (size_t i = 1; i < plan.size(); ++i) {
    // 3 frames at 60 Hz plus the 40 ms saccade is 90 ms, the least gap between starts even for
    // notes 0.01 quarter apart.
    EXPECT_GE(plan[i].startMs - plan[i - 1].startMs, 3 * 1000.0 / 60 + 40 - 1e-9);
    // Each fixation ends exactly one 40 ms saccade before the next begins.
    EXPECT_NEAR(plan[i - 1].endMs, plan[i].startMs - 40, 1e-9);
  }
}

TEST_F(BotPlayerTest, SaccadeSamplesLieOnTheStraightPath) {
  const std::vector<Fixation> plan = planFixations(song, layout, quiet);
  const std::vector<GazeSample> samples = sampleGaze(plan, quiet);
  int onTheWay = 0;
  for (size_t i = 0; i + 1 < plan.size(); ++i) {
    const Point a = plan[i].point, b = plan[i + 1].point;
    for (const GazeSample& s : samples) {
      // Samples within 0.5 ms of either fixation edge are skipped so only samples strictly inside
      // the saccade are tested.
      if (s.tMs <= plan[i].endMs + 0.5 || s.tMs >= plan[i + 1].startMs - 0.5) continue;
      ++onTheWay;
      // Distance from the segment a-b, and the position along it in time.
      const double dx = b.x - a.x, dy = b.y - a.y;
      // u is the sample's projection onto a-b as a fraction of its length; it must lie strictly
      // between the ends, be within 0.01 px of the line, and grow linearly over the 40 ms.
      const double u = ((s.x - a.x) * dx + (s.y - a.y) * dy) / (dx * dx + dy * dy);
      EXPECT_GT(u, 0.0);
      EXPECT_LT(u, 1.0);
      EXPECT_LT(std::hypot(a.x + u * dx - s.x, a.y + u * dy - s.y), 1e-2);
      EXPECT_NEAR(u, (s.tMs - plan[i].endMs) / 40.0, 0.02);
    }
  }
  EXPECT_GE(onTheWay, static_cast<int>(plan.size()) - 1);  // 40 ms at 60 Hz: two samples each
}

TEST_F(BotPlayerTest, BlinksDropSamplesOrSendZeros) {
  // noisy keeps the BotOptions defaults apart from blinks, and one plan feeds all three samplings,
  // so any difference comes from blinks alone.
  BotOptions noisy;
  noisy.blinkEveryS = 0;
  const std::vector<Fixation> plan = planFixations(song, layout, noisy);
  const std::vector<GazeSample> all = sampleGaze(plan, noisy);
  noisy.blinkEveryS = 1;
  noisy.blinkMs = 150;
  const std::vector<GazeSample> dropped = sampleGaze(plan, noisy);
  noisy.blinkSamples = BlinkSamples::Zeros;
  const std::vector<GazeSample> zeros = sampleGaze(plan, noisy);

  // Zero-filled blinks keep every sample, so the lists line up index by index; dropped blinks
  // remove exactly the blink samples.
  ASSERT_EQ(zeros.size(), all.size());
  const double seconds = static_cast<double>(all.back().tMs) / 1000.0;
  size_t blinkSamples = 0, gaps = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (zeros[i].blink) {
      ++blinkSamples;
      EXPECT_EQ(zeros[i].x, 0.0f);
      EXPECT_EQ(zeros[i].y, 0.0f);
      // A gap is a run of blink samples, counted at its first sample.
      if (i == 0 || !zeros[i - 1].blink) ++gaps;
    } else {  // a blink changes no other sample
      EXPECT_EQ(zeros[i].x, all[i].x);
      EXPECT_EQ(zeros[i].y, all[i].y);
    }
  }
  EXPECT_EQ(dropped.size(), all.size() - blinkSamples);
  for (const GazeSample& s : dropped) EXPECT_FALSE(s.blink);
  // One blink a second on average, each 150 ms: 8 or 9 samples at 60 Hz.
  EXPECT_NEAR(static_cast<double>(gaps), seconds, seconds * 0.5 + 1);
  // 150 ms at one sample per 16.7 ms is 9 samples per blink.
  EXPECT_NEAR(static_cast<double>(blinkSamples) / static_cast<double>(gaps), 9.0, 1.0);
}

TEST_F(BotPlayerTest, MemoryGameRepeatsGrowingSequences) {
  song.melody = {note(1, 0, 1), note(kRestKey, 1, 1), note(5, 2, 1), note(3, 3, 1)};
  quiet.mode = BotMode::Memory;
  quiet.notesPerStep = 1;
  const std::vector<Fixation> plan = planFixations(song, layout, quiet);
  std::vector<int> keys;
  for (const Fixation& f : plan) keys.push_back(f.keyIndex);
  // Spans 2, 3, 4 (one note per step); the rest entry is skipped, the rest area is watched
  // during each demonstration, and "Stop/Play" starts each one after the first.
  const int R = kRestKey;
  // With one note added per step, spans of 2, 3 and 4 notes are repeated; R before each span is
  // the rest area watched during the demonstration.
  EXPECT_EQ(keys, (std::vector<int>{R, 1, R, R, 1, 5, R, R, 1, 5, 3, R}));
  for (size_t i : {2u, 6u}) {
    // plan[2] and plan[6] are the fixed point at 7% and 11% of the screen, held longer than the
    // dwell time.
    EXPECT_FLOAT_EQ(plan[i].point.x, 0.07f * kW);
    EXPECT_FLOAT_EQ(plan[i].point.y, 0.11f * kH);
    EXPECT_GT(plan[i].endMs - plan[i].startMs, quiet.dwellMs) << "long enough to fire it";
  }
  // The first repetition starts after the demonstration of two quarters.
  EXPECT_GT(plan[1].startMs, 2 * 500.0);
  for (size_t i = 1; i < plan.size(); ++i) EXPECT_GT(plan[i].startMs, plan[i - 1].startMs);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every default song, through the command: same seed, same script; every
// noiseless fixation sits in its key.
TEST(BotCommand, DefaultSongsGiveRepeatableScripts) {
  namespace fs = std::filesystem;
  std::vector<std::string> songs;
  std::error_code ec;
  // Every .xml and .csv under the shipped catalog, recursively; an error stops the walk instead of
  // throwing.
  for (fs::recursive_directory_iterator it(std::string(SORVANE_RESOURCE_DIR) + "/catalog", ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (ext == ".xml" || ext == ".csv") songs.push_back(it->path().string());
  }
  std::sort(songs.begin(), songs.end());
  if (songs.empty()) GTEST_SKIP() << "song library not built";
  const std::string out = ::testing::TempDir() + "bot_script.csv";
  for (const std::string& path : songs) {
    SCOPED_TRACE(path);
    std::ostringstream o, e;
    ASSERT_EQ(runBot({"--exercise", path, "--mode", "rhythm", "--out", out, "--seed", "7"}, o, e), 0) << e.str();
    const std::string first = readFile(out);
    // A second run with seed 7 must give the same bytes, and seed 8 different ones.
    ASSERT_EQ(runBot({"--exercise", path, "--mode", "rhythm", "--out", out, "--seed", "7"}, o, e), 0);
    EXPECT_EQ(readFile(out), first);
    ASSERT_EQ(runBot({"--exercise", path, "--mode", "rhythm", "--out", out, "--seed", "8"}, o, e), 0);
    EXPECT_NE(readFile(out), first);
    // The text up to six characters past the first comma must be "0,gaze,": the script opens with
    // a gaze event at time 0.
    EXPECT_EQ(first.substr(0, first.find(',') + 6), "0,gaze,");

    Exercise ex;
    ExerciseSettings settings;
    MidiSong midi;
    ExerciseParameters params;
    RecordingExerciseEnvironment env;
    ManualClock clock;
    // The song is loaded through the same loader the program uses, over fresh objects with a
    // manual clock, to get the melody, tempo and keyboard.
    ExerciseLoader loader(ex, settings, midi, params, env, clock);
    ASSERT_EQ(loader.load(path), ExerciseLoader::Result::Loaded);
    NoteLayout layout;
    layoutForExercise(exerciseKeyboard(ex, settings, params), kW, kH, &layout);
    BotOptions quiet;
    quiet.noisePx = 0;
    // Only noise is turned off here, so blinks stay at their defaults; each planned point must hit
    // its key by the same mapping regionOf uses.
    for (const Fixation& f : planFixations(BotSong{ex.melody, settings.tempoFloat, settings.referenceTempo,
                                                   settings.beatTimes, ex.countDown},
                                           layout, quiet)) {
      HitResult h = layout.hitTest(f.point.x, f.point.y);
      if (f.keyIndex == kRestKey) EXPECT_EQ(h.region, Region::Outside);
      else if (f.keyIndex == kCentreKey) EXPECT_EQ(h.region, Region::Centre);
      else if (f.keyIndex < 0) EXPECT_EQ(-h.key, f.keyIndex);
      else EXPECT_EQ(h.key + 1, f.keyIndex);
    }
  }
}

TEST(BotCommand, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "--exercise, --mode and --out are required"},
      {{"--exercise", "a.xml", "--out", "s.csv"}, "--exercise, --mode and --out are required"},
      {{"--mode", "dance"}, "bad value \"dance\" for --mode"},
      {{"--rate", "0"}, "--rate takes a number from 1 to 2000, not \"0\""},
      {{"--noise-px", "nan"}, "--noise-px takes a number from 0 to 1000"},
      {{"--size", "800"}, "bad value \"800\" for --size"},
      {{"--seed", "-1"}, "bad value \"-1\" for --seed"},
      {{"--blink-samples", "some"}, "bad value \"some\" for --blink-samples"},
      {{"--frobnicate", "1"}, "unknown argument \"--frobnicate\""},
      {{"--seed"}, "--seed needs a value"},
  };
  // Every bad argument list gives exit status 2 and a message prefixed with "sorvane bot: "; a
  // missing exercise file gives status 1.
  for (const Case& c : cases) {
    std::ostringstream o, e;
    EXPECT_EQ(runBot(c.args, o, e), 2);
    EXPECT_NE(e.str().find(std::string("sorvane bot: ") + c.message), std::string::npos) << e.str();
  }
  std::ostringstream o, e;
  EXPECT_EQ(runBot({"--exercise", ::testing::TempDir() + "missing.xml", "--mode", "rhythm", "--out",
                    ::testing::TempDir() + "s.csv"},
                   o, e),
            1);
  EXPECT_NE(e.str().find("missing.xml: no melody to play"), std::string::npos) << e.str();
}

}  // namespace
}  // namespace sorvane
