// The whole program with its threads, in process: a threaded headless run
// puts MyThread and the audio on threads of their own, as the program does;
// the test's thread is the main thread and the tracker's, and two more send
// OSC datagrams and MIDI input meanwhile. ThreadSanitizer runs these over the
// whole program (label "threads"); the plain suite checks that a threaded
// run plays what a stepped one plays. Also here: the take streamed to a sink
// is the take a run keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/headless_runner.h"
#include "app/play_script.h"
#include "cli/bot.h"
#include "support/fake_graphics.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 1366, kH = 768;

class AppThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = fs::temp_directory_path() / ("sorvane_threads_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(user_);
    fs::create_directories(user_);
  }
  void TearDown() override { fs::remove_all(user_); }

  PlayRun makeRun(bool threaded) const {
    PlayRun run;
    run.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
    run.folders.user = user_.string() + "/";
    run.threaded = threaded;
    return run;
  }
  // The middle of key `k` (1-based) of the default 12-key ring.
  static std::pair<float, float> keyPoint(int k) {
    const float phi = (static_cast<float>(k) - 0.5f) * 2 * static_cast<float>(M_PI) / 12;
    const float r = kH / 2.0f * (0.6f + 1.1f) / 2;
    return {kW / 2.0f - std::cos(phi) * r, kH / 2.0f + std::sin(phi) * r};
  }
  // Tracker samples every 16 ms on one point for [from, from + ms).
  static void rest(std::vector<ScriptEvent>& s, int64_t from, int64_t ms, std::pair<float, float> p) {
    for (int64_t t = from; t < from + ms; t += 16) {
      ScriptEvent e;
      e.tMs = t;
      e.kind = ScriptEventKind::Gaze;
      e.x = p.first;
      e.y = p.second;
      s.push_back(e);
    }
  }
  static std::vector<int> playerOns(const PlayReport& r) {
    std::vector<int> notes;
    for (const PlayReport::Note& n : r.notes)
      if (n.on && n.source == 1) notes.push_back(n.note);
    return notes;
  }
  static float peak(const std::vector<float>& take) {
    float p = 0.0f;
    for (float x : take) p = std::max(p, std::fabs(x));
    return p;
  }

  fs::path user_;
};

// An OSC sender and a MIDI controller on threads of their own, for as long
// as the session runs.
class Senders {
 public:
  explicit Senders(HeadlessSession& s) {
    osc_ = std::thread([this, &s] {
      // "/sorvane/gaze" ",ff" 0.5 0.5: a bridge's sample (the EyeX tracker
      // stays the source; the feed takes it all the same).
      const std::vector<uint8_t> gaze = {'/', 's', 'o', 'r', 'v', 'a', 'n', 'e', '/', 'g', 'a', 'z', 'e', 0, 0, 0,
                                         ',', 'f', 'f', 0,   0x3f, 0, 0, 0, 0x3f, 0, 0, 0};
      while (!stop_.load()) {
        s.osc().deliver(gaze);
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
      }
    });
    midi_ = std::thread([this, &s] {
      while (!stop_.load()) {
        if (s.midiInput()) s.midiInput()({0xB0, 112, 0});  // CC 112 at 0: nothing to do
        std::this_thread::sleep_for(std::chrono::milliseconds(11));
      }
    });
  }
  ~Senders() { join(); }
  void join() {
    stop_.store(true);
    if (osc_.joinable()) osc_.join();
    if (midi_.joinable()) midi_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread osc_, midi_;
};

TEST_F(AppThreads, GazeOnTwoKeysSoundsTheirNotesWhileEveryThreadRuns) {
  PlayRun run = makeRun(true);
  rest(run.script, 0, 900, keyPoint(1));
  rest(run.script, 1000, 900, keyPoint(3));
  rest(run.script, 2000, 400, {5.0f, 5.0f});  // outside the ring: released
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(run, g);
  Senders senders(session);
  session.advanceTo(2400);
  senders.join();  // before the exit closes the ports they use
  const PlayReport& r = session.finish();
  EXPECT_EQ(playerOns(r), (std::vector<int>{60, 64}));  // C4 and E4 of the major scale
  ASSERT_FALSE(r.notes.empty());
  EXPECT_FALSE(r.notes.back().on);
  EXPECT_GT(peak(r.take), 0.05f);
}

TEST_F(AppThreads, ASongRunsAndIsScoredWhileEveryThreadRuns) {
  PlayRun run = makeRun(true);
  run.exercise = std::string(SORVANE_RESOURCE_DIR) + "/catalog/1-First Steps/1-Ode to Joy.xml";
  run.mode = "rhythm";
  // The first seconds of a player who looks at each melody note's key on time.
  const std::string script = (user_ / "bot.csv").string();
  std::ostringstream out, err;
  ASSERT_EQ(runBot({"--exercise", run.exercise, "--mode", "rhythm", "--out", script, "--noise-px", "0",
                    "--blink-every-s", "0", "--seed", "1"},
                   out, err),
            0)
      << err.str();
  std::ifstream in(script);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> problems;
  ASSERT_TRUE(parsePlayScript(text.str(), script, &run.script, &problems));
  while (!run.script.empty() && run.script.back().tMs > 5000) run.script.pop_back();
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(run, g);
  Senders senders(session);
  session.advanceTo(5000);
  senders.join();
  const PlayReport& r = session.finish();  // stops the run, which scores it
  EXPECT_FALSE(r.loadedSong.empty());
  EXPECT_TRUE(r.scored);
  EXPECT_GE(r.score.matched, 1);
  EXPECT_GT(r.frames, 30);
  EXPECT_GT(peak(r.take), 0.01f);
}

// `sorvane play --out` streams the take: the sink gets, block by block, the
// take a run would keep, and the run keeps none of it.
TEST_F(AppThreads, AStreamedTakeIsTheTakeARunKeeps) {
  PlayRun run = makeRun(false);
  rest(run.script, 0, 900, keyPoint(1));
  rest(run.script, 1000, 300, {5.0f, 5.0f});
  HeadlessGraphics g(kW, kH);
  const PlayReport kept = runHeadless(run, g, {});

  std::vector<float> streamed;
  int rate = 0;
  run.takeSink = [&](const float* stereo, size_t frames, int sampleRate) {
    streamed.insert(streamed.end(), stereo, stereo + 2 * frames);
    rate = sampleRate;
  };
  fs::remove_all(user_);
  fs::create_directories(user_);
  const PlayReport sunk = runHeadless(run, g, {});
  EXPECT_TRUE(sunk.take.empty());
  EXPECT_EQ(rate, kept.takeRate);
  ASSERT_GT(peak(kept.take), 0.05f);
  EXPECT_EQ(streamed, kept.take);
}

}  // namespace
}  // namespace sorvane
