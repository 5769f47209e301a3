// What the frames of the whole program show, read from the drawing calls of
// a headless run: the metronome views, the radius preview, texts of several
// lines, the degree sign, and the guidance under the key labels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_probe.h"
#include "app/headless_runner.h"
#include "support/fake_graphics.h"
#include "songs/song_catalog.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 1366, kH = 768;

// Keeps the calls of the last frame only.
class FrameRecorder final : public RecordingGraphics {
 public:
  FrameRecorder() : RecordingGraphics(kW, kH) {}
  void beginFrame(int, int) override { calls.clear(); }
  bool hasText(const std::string& t) const {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), t) != all.end();
  }
  bool textContaining(const std::string& part) const {
    for (const std::string& t : texts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
};

class FrameContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = fs::temp_directory_path() / ("sorvane_frames_" + std::to_string(::getpid()));
    fs::remove_all(user_);
    fs::create_directories(user_);
    const std::string root = std::string(SORVANE_RESOURCE_DIR) + "/catalog";
    SongCatalog catalog(root);
    catalog.buildRoot();
    ASSERT_FALSE(catalog.entries().empty());
    SongCatalog inside(root);
    inside.build(catalog.entries().front().path);
    // The first song in the XML form: it has lyric lines and note lyrics.
    for (const CatalogEntry& e : inside.entries())
      if (song_.empty() && e.kind == CatalogEntry::Kind::Exercise && e.path.size() > 4 &&
          e.path.compare(e.path.size() - 4, 4, ".xml") == 0)
        song_ = e.path;
    ASSERT_FALSE(song_.empty());
  }
  void TearDown() override {
    session_.reset();
    fs::remove_all(user_);
  }
  // `mode` empty: free play; "loaded": the song waits for Stop/Play.
  void start(const std::string& mode = {}) {
    PlayRun run;
    run.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
    run.folders.user = user_.string() + "/";
    run.keepTake = false;
    if (!mode.empty()) {
      run.exercise = song_;
      if (mode != "loaded") run.mode = mode;
    }
    session_ = std::make_unique<HeadlessSession>(run, g_);
    session_->advanceTo(100);
  }
  void frames(int ms) { session_->advanceTo(session_->nowMs() + ms); }
  void key(int k, bool alt = true) {
    ScriptEvent e;
    e.kind = ScriptEventKind::Key;
    e.key = k;
    e.alt = alt;
    session_->feed(e);
    frames(100);
  }
  void click(const DwellButton& b) {
    ScriptEvent e;
    e.kind = ScriptEventKind::Click;
    e.x = b.centreX * kW;
    e.y = b.centreY * kH;
    session_->feed(e);
    frames(100);
  }
  App& app() { return session_->app(); }

  fs::path user_;
  std::string song_;
  FrameRecorder g_;
  std::unique_ptr<HeadlessSession> session_;
};

TEST_F(FrameContentTest, MetronomeViewsShowBarAndBeat) {
  start("rhythm");
  frames(4000);  // past the count-down
  key('M');      // view 1: the big metronome instead of the keyboard, the information text stays
  ASSERT_EQ(app().modes().metronomeView, 1);
  int big = 0;
  for (const DrawCall& c : g_.of("circle")) big += std::fabs(c.r - 0.07f * kW) < 0.5f;
  EXPECT_GE(big, 1) << "the beat circles";
  EXPECT_TRUE(g_.textContaining("Tempo: ")) << "the information text";
  key('M');  // view 2: small, at the right, with the keyboard
  ASSERT_EQ(app().modes().metronomeView, 2);
  int small = 0;
  for (const DrawCall& c : g_.of("circle")) small += std::fabs(c.r - 0.01f * kW) < 0.5f && c.y == 0.4f * kH;
  EXPECT_GE(small, 1) << "the beat circles of view 2";
  bool bar = false;
  for (const DrawCall& c : g_.of("text")) bar = bar || (c.x == 0.9f * kW && c.y == 0.46f * kH);
  EXPECT_TRUE(bar) << "the bar number of view 2";
}

TEST_F(FrameContentTest, TheAdvancedPageShowsTheRadiiAfterAChangeAndMultiLineLabels) {
  start();
  key('X');
  const AdvancedPage& adv = AppProbe(app()).advancedPage();
  EXPECT_TRUE(g_.hasText("Rotate -90\xC2\xB0")) << "a degree sign, not U+FFFD";
  click(adv.outer.minus);
  int centred = 0;
  for (const DrawCall& c : g_.of("circle")) centred += c.x == kW / 2.0f && c.y == kH / 2.0f && c.r > 100;
  EXPECT_GE(centred, 2) << "the outer and inner radius as circles";
  frames(2100);
  centred = 0;
  for (const DrawCall& c : g_.of("circle")) centred += c.x == kW / 2.0f && c.y == kH / 2.0f && c.r > 100;
  EXPECT_EQ(centred, 0) << "gone 2 s after the change";
  click(adv.factoryReset);  // armed: two lines
  EXPECT_TRUE(g_.hasText("one more time"));
  EXPECT_TRUE(g_.hasText("to factory Reset"));
}

// No text is drawn with a line break in it (it would run across the ring as
// one line); the guide mark lies under the key labels.
TEST_F(FrameContentTest, TextsBreakIntoLinesAndTheGuidanceLiesUnderTheKeyLabels) {
  start("rhythm");
  bool guideBeforeLabels = false, anyGuide = false;
  for (int t = 0; t < 20000; t += 500) {
    frames(500);
    for (const std::string& s : g_.texts()) ASSERT_EQ(s.find('\n'), std::string::npos) << '"' << s << '"';
    const float d = AppProbe(app()).play().layout().geometry().outerDiameter;
    size_t guide = g_.calls.size(), lastLabel = 0;
    for (size_t i = 0; i < g_.calls.size(); ++i) {
      const DrawCall& c = g_.calls[i];
      if (c.op == "circle" && std::fabs(c.r - 0.08f * d) < 0.5f && guide == g_.calls.size()) guide = i;
      if (c.op == "text" && c.font == FontSize::Medium) lastLabel = i;
    }
    if (guide == g_.calls.size()) continue;
    anyGuide = true;
    guideBeforeLabels = guide < lastLabel;
    if (!guideBeforeLabels) break;
  }
  EXPECT_TRUE(anyGuide);
  EXPECT_TRUE(guideBeforeLabels);
}

// With "Lyrics;on Notes" the memory game shows each demonstrated entry's
// lyric in a box at the guide point, and the practice its lyric line.
TEST_F(FrameContentTest, LyricBoxesFollowTheGuideInTheMemoryGameAndThePractice) {
  start("loaded");
  key('X');
  click(AppProbe(app()).advancedPage().lyrics);
  click(AppProbe(app()).advancedPage().select);
  for (int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    app().dispatch(Command{CommandKind::PracticeModeSet, mode, CommandSource::Program, {}});
    app().dispatch(Command{CommandKind::StopPlay, 1, CommandSource::Program, {}});
    frames(200);
    const SongSnapshot& s = AppProbe(app()).songRun().snapshot();
    ASSERT_FALSE(s.guideLyric.empty());
    EXPECT_TRUE(g_.hasText(s.guideLyric)) << s.guideLyric;
    if (mode == 1) EXPECT_TRUE(s.guideLine.empty() || g_.hasText(s.guideLine.substr(0, s.guideLine.find('\n'))));
    app().dispatch(Command{CommandKind::StopPlay, 0, CommandSource::Program, {}});
    frames(200);
  }
}

}  // namespace
}  // namespace sorvane
