// The whole program in process: App on the headless devices, driven by
// scripts as `sorvane play` drives it, on a clock that moves only when the
// test says. No display, no sound server, no waiting.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_probe.h"
#include "app/headless_runner.h"
#include "cli/bot.h"
#include "remote/osc_bytes.h"
#include "settings/persisted_parameters.h"
#include "app/score_archive.h"
#include "platform/image.h"
#include "songs/score_history.h"
#include "songs/song_catalog.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 1366, kH = 768;

class AppSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = fs::temp_directory_path() /
            ("sorvane_session_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(user_);
    fs::create_directories(user_);
  }
  void TearDown() override { fs::remove_all(user_); }

  PlayRun makeRun(std::vector<ScriptEvent> script = {}) const {
    PlayRun run;
    run.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
    run.folders.user = user_.string() + "/";
    run.script = std::move(script);
    return run;
  }
  PlayReport play(const PlayRun& run) {
    HeadlessGraphics g(kW, kH);
    return runHeadless(run, g, {});
  }

  // The middle of key `k` (1-based) of the default 12-key ring.
  static Point keyPoint(int k) {
    const float keyAngle = 2 * static_cast<float>(M_PI) / 12;
    const float phi = (static_cast<float>(k) - 0.5f) * keyAngle;
    const float r = kH / 2.0f * (0.6f + 1.1f) / 2;
    return {kW / 2.0f - std::cos(phi) * r, kH / 2.0f + std::sin(phi) * r};
  }
  // A 60 Hz tracker resting on `p` from t0 for `ms` milliseconds.
  static void rest(std::vector<ScriptEvent>& s, int64_t t0, int64_t ms, Point p) {
    for (int64_t t = t0; t < t0 + ms; t += 16) s.push_back(ev(t, ScriptEventKind::Gaze, p.x, p.y));
  }
  static ScriptEvent ev(int64_t t, ScriptEventKind kind, float x = 0, float y = 0, int key = 0, bool alt = false) {
    ScriptEvent e;
    e.tMs = t;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.key = key;
    e.alt = alt;
    return e;
  }
  static ScriptEvent click(int64_t t, float fx, float fy, bool alt = false) {
    return ev(t, ScriptEventKind::Click, fx * kW, fy * kH, 0, alt);
  }
  static std::vector<const PlayReport::Note*> ons(const PlayReport& r) {
    std::vector<const PlayReport::Note*> v;
    for (const PlayReport::Note& n : r.notes)
      if (n.on && n.source == kPlayerNote) v.push_back(&n);
    return v;
  }
  // The first folder of the shipped song library and the first song in it.
  struct FirstSong {
    CatalogEntry folder, song;
    int songIndex = -1;  // among the folder's entries
  };
  static void firstSong(FirstSong* out) {
    const std::string root = std::string(SORVANE_RESOURCE_DIR) + "/catalog";
    SongCatalog catalog(root);
    catalog.buildRoot();
    for (const CatalogEntry& e : catalog.entries()) {
      if (e.kind != CatalogEntry::Kind::Folder) continue;
      out->folder = e;
      break;
    }
    ASSERT_FALSE(out->folder.path.empty()) << "the song library has folders";
    SongCatalog inside(root);
    inside.build(out->folder.path);
    for (size_t i = 0; i < inside.entries().size() && out->songIndex < 0; ++i) {
      if (inside.entries()[i].kind != CatalogEntry::Kind::Exercise) continue;
      out->song = inside.entries()[i];
      out->songIndex = static_cast<int>(i);
    }
    ASSERT_GE(out->songIndex, 0);
  }
  // A run of `song` in play with rhythm by a player who looks at each melody
  // note's key on time, without noise or blinks (the bot's script).
  void noiselessRun(const std::string& song, PlayRun* run) const {
    const std::string script = (user_ / "bot.csv").string();
    std::ostringstream out, err;
    ASSERT_EQ(runBot({"--exercise", song, "--mode", "rhythm", "--out", script, "--noise-px", "0", "--blink-every-s",
                      "0", "--seed", "1"},
                     out, err),
              0)
        << err.str();
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    *run = makeRun();
    std::vector<std::string> problems;
    ASSERT_TRUE(parsePlayScript(text.str(), script, &run->script, &problems));
    run->exercise = song;
    run->mode = "rhythm";
    run->keepTake = false;
  }
  static bool logHas(const PlayReport& r, const std::string& line) {
    for (const std::string& l : r.log)
      if (l == line) return true;
    return false;
  }

  fs::path user_;
};

// Energy of `take` (stereo) around `hz` over [from, to) seconds (Goertzel, left channel).
double energyAt(const std::vector<float>& take, int rate, double hz, double from, double to) {
  const size_t a = static_cast<size_t>(from * rate), b = std::min(take.size() / 2, static_cast<size_t>(to * rate));
  const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = a; i < b; ++i) {
    const double s0 = take[2 * i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

TEST_F(AppSessionTest, GazeOnThreeKeysPlaysTheirNotesAtTheirTimes) {
  std::vector<ScriptEvent> s;
  rest(s, 0, 900, keyPoint(1));
  rest(s, 1000, 900, keyPoint(3));
  rest(s, 2000, 900, keyPoint(5));
  rest(s, 3000, 500, {5, 5});  // outside the ring: released
  PlayRun run = makeRun(s);
  const PlayReport r = play(run);

  const auto on = ons(r);
  ASSERT_EQ(on.size(), 3u);
  const int expected[3] = {60, 64, 67};  // C4, E4, G4 of the major scale
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(on[static_cast<size_t>(i)]->note, expected[i]);
    EXPECT_EQ(on[static_cast<size_t>(i)]->channel, 1);
    // The fixation test needs a few samples; then the note starts at once.
    EXPECT_GE(on[static_cast<size_t>(i)]->tMs, 1000 * i);
    EXPECT_LE(on[static_cast<size_t>(i)]->tMs, 1000 * i + 100);
  }
  ASSERT_FALSE(r.notes.back().on);
  EXPECT_EQ(r.notes.back().note, 67);

  // The take holds each note's pitch in its second, more than the others'.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double from = i + 0.15, to = i + 0.85;
    const double mine = energyAt(r.take, r.takeRate, midiHz(expected[i]), from, to);
    for (int j = 0; j < 3; ++j) {
      if (j != i) {
        EXPECT_GT(mine, 4 * energyAt(r.take, r.takeRate, midiHz(expected[j]), from, to));
      }
    }
  }
  EXPECT_TRUE(r.dwellFires.empty());
}

// A tracker resting on the line between two keys, jittering a few pixels
// across it: one note, not one for each crossing.
TEST_F(AppSessionTest, GazeBetweenTwoKeysPlaysNoSpuriousNote) {
  const Point a = keyPoint(1), b = keyPoint(2);
  const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  const float ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;  // across the line
  std::vector<ScriptEvent> s;
  for (int64_t t = 0, i = 0; t < 2000; t += 16, ++i) {
    const float d = (i % 2 ? 3.0f : -3.0f) * (i % 3 == 0 ? 0.5f : 1.0f);
    s.push_back(ev(t, ScriptEventKind::Gaze, mid.x + ux * d, mid.y + uy * d));
  }
  const PlayReport r = play(makeRun(s));
  EXPECT_EQ(ons(r).size(), 1u);
}

TEST_F(AppSessionTest, TheSameScriptGivesTheSameBytes) {
  std::vector<ScriptEvent> s;
  rest(s, 0, 500, keyPoint(2));
  s.push_back(ev(600, ScriptEventKind::Mouse, 5, 5));
  s.push_back(click(700, 0.06f, 0.89f));
  PlayRun run = makeRun(s);
  const PlayReport a = play(run);
  fs::remove(user_ / kSettingsFileName);  // the same start for the second run
  const PlayReport b = play(run);
  std::ostringstream ja, jb;
  a.writeJson(ja);
  b.writeJson(jb);
  EXPECT_EQ(ja.str(), jb.str());
  EXPECT_TRUE(a.take == b.take);
  EXPECT_FALSE(a.notes.empty());
}

TEST_F(AppSessionTest, ClickingThroughTheCatalogLoadsTheSong) {
  FirstSong first;
  ASSERT_NO_FATAL_FAILURE(firstSong(&first));
  const CatalogEntry* folder = &first.folder;
  const CatalogEntry* song = &first.song;

  const float selectX = 0.93f, selectY = 0.12f;
  PlayRun run = makeRun({click(100, 0.06f, 0.89f), click(300, folder->centreX, folder->centreY),
                         click(500, selectX, selectY), click(700, song->centreX, song->centreY),
                         click(900, selectX, selectY)});
  const PlayReport r = play(run);
  EXPECT_EQ(r.loadedSong, song->path);
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].name, "catalog");
  EXPECT_EQ(r.pages[1].name, "main");
  ASSERT_FALSE(r.dwellFires.empty());
  EXPECT_EQ(r.dwellFires.front().name, "Catalog");
  EXPECT_EQ(r.dwellFires.back().name, "Select");
  EXPECT_FALSE(logHas(r, "Could not load " + song->path + "; back to free play"));
}

TEST_F(AppSessionTest, AnOpenPageBlocksPlayingAndItsClickSoundsInTheTake) {
  std::vector<ScriptEvent> s = {click(100, 0.06f, 0.89f)};
  rest(s, 300, 600, keyPoint(1));
  const PlayReport r = play(makeRun(s));
  EXPECT_TRUE(ons(r).empty()) << "the catalog covers the keyboard";
  float peak = 0;
  for (size_t i = 2 * 4800; i < 2 * 24000 && i < r.take.size(); ++i) peak = std::max(peak, std::fabs(r.take[i]));
  EXPECT_GT(peak, 0.01f) << "the button's interface sound";
}

TEST_F(AppSessionTest, ParametersAndAltClickLocksCarryAcrossRuns) {
  const std::string file = (user_ / "mine.dat").string();
  PersistedParameters written;
  ParameterRecord& rec = written.record;
  rec.numberOfKeys = 9;
  rec.dwellTime = 7;
  rec.transpose = 3;
  rec.notation = 2;
  rec.reverb = true;  // never stored on
  std::ostringstream log;
  ASSERT_TRUE(written.exportFile(file, log)) << log.str();

  PlayRun run = makeRun({click(100, 0.06f, 0.89f, true)});  // Alt + click on "Catalog" locks it
  run.settingsFile = file;
  const PlayReport r = play(run);
  EXPECT_TRUE(r.pages.empty()) << "a locking click does not fire";
  PersistedParameters read;
  ASSERT_TRUE(read.importFile(file, log)) << log.str();
  PersistedParameters expected = written;
  expected.record.reverb = false;
  expected.lockedButtons = {"Catalog"};
  EXPECT_EQ(read.encode(), expected.encode());
  EXPECT_EQ(read.lockedButtons, expected.lockedButtons);

  run.script = {click(100, 0.06f, 0.89f)};  // still locked in the next run
  EXPECT_TRUE(play(run).pages.empty());
}

TEST_F(AppSessionTest, MidiStopPlayRequestIsQueuedForTheSongClock) {
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(makeRun(), g);
  session.advanceTo(50);
  ASSERT_TRUE(session.midiInput());
  session.midiInput()({0xB3, 112, 100});  // from the port's own thread in the program
  session.midiInput()({0xB3, 112, 0});    // a release: no request
  session.advanceTo(100);
  const auto& pending = AppProbe(session.app()).pendingSongRequests();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, CommandKind::StopPlay);
  EXPECT_EQ(pending[0].source, CommandSource::MidiIn);
  const PlayReport& r = session.finish();
  EXPECT_TRUE(logHas(r, "Received CC 112 - Playing Sorvane!"));
}

// Remote presses wait while free play goes on and act once a song is chosen.
TEST_F(AppSessionTest, OscButtonsWaitForASongThenBecomeCommands) {
  const std::string song = std::string(SORVANE_RESOURCE_DIR) + "/catalog";
  SongCatalog catalog(song);
  catalog.buildRoot();
  std::string exercise;
  for (const CatalogEntry& e : catalog.entries()) {
    if (!exercise.empty() || e.kind != CatalogEntry::Kind::Folder) continue;
    SongCatalog inside(song);
    inside.build(e.path);
    for (const CatalogEntry& f : inside.entries())
      if (exercise.empty() && f.kind == CatalogEntry::Kind::Exercise) exercise = f.path;
  }
  ASSERT_FALSE(exercise.empty());
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(makeRun(), g);
  const auto press = [&](const char* address, float value) {
    session.osc().deliver(testing::OscBytes().str(address).str(",f").f32(value).bytes);
  };
  const auto fromOsc = [&] {
    std::vector<std::string> out;
    for (const auto& c : session.report().commands)
      if (c.source == "osc") out.push_back(c.name + " " + std::to_string(c.value));
    return out;
  };
  press("/btn3", 1.0f);  // tempo up
  press("/btn0", 0.0f);  // a release: nothing
  session.advanceTo(200);
  {
    // They wait where the keys' and the MIDI input's requests wait.
    const std::vector<Command>& waiting = AppProbe(session.app()).pendingSongRequests();
    ASSERT_EQ(waiting.size(), 1u) << "the press waits, the release is dropped";
    EXPECT_EQ(waiting[0].kind, CommandKind::TempoStep);
    EXPECT_EQ(waiting[0].value, 5);
    EXPECT_EQ(waiting[0].source, CommandSource::Osc);
  }
  Command load;
  load.kind = CommandKind::LoadSong;
  load.text = exercise;
  session.app().dispatch(load);
  EXPECT_TRUE(AppProbe(session.app()).pendingSongRequests().empty()) << "the song took the waiting press";
  press("/btn0", 1.0f);  // Stop/Play: the run starts
  session.advanceTo(300);
  EXPECT_TRUE(AppProbe(session.app()).songRun().snapshot().stopPlay);
  const float tempo = AppProbe(session.app()).songRun().snapshot().tempo;
  press("/btn2", 1.0f);  // tempo down
  session.advanceTo(400);
  EXPECT_FLOAT_EQ(AppProbe(session.app()).songRun().snapshot().tempo, tempo - 5);
  session.finish();
  EXPECT_EQ(fromOsc(), (std::vector<std::string>{"TempoStep 5", "StopPlay 0", "TempoStep -5"}));
}

TEST_F(AppSessionTest, ANoiselessPlayerScoresFullMarksOnEveryDefaultSong) {
  std::vector<std::string> songs;
  for (const auto& e : fs::recursive_directory_iterator(std::string(SORVANE_RESOURCE_DIR) + "/catalog")) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".xml" || ext == ".txt") && e.path().filename() != "folderName.txt")
      songs.push_back(e.path().string());
  }
  std::sort(songs.begin(), songs.end());
  ASSERT_GE(songs.size(), 5u);
  for (const std::string& song : songs) {
    SCOPED_TRACE(song);
    PlayRun run;
    ASSERT_NO_FATAL_FAILURE(noiselessRun(song, &run));
    const PlayReport r = play(run);
    ASSERT_TRUE(r.scored);
    EXPECT_EQ(r.score.wrongNotes, 0);
    EXPECT_EQ(r.score.matched, r.score.scorable);
    EXPECT_FLOAT_EQ(r.score.totalScore, 100.0f);
    // No button fires while the run plays (after it, the player keeps
    // looking at the rest area, where the song buttons come back).
    const auto played = ons(r);
    ASSERT_FALSE(played.empty());
    for (const PlayReport::Named& fire : r.dwellFires) EXPECT_GT(fire.tMs, played.back()->tMs) << fire.name;
    fs::remove(user_ / kSettingsFileName);
  }
}

// The rest target of the guidance lies between the octave buttons: resting
// there while the run plays must not move the song an octave.
TEST_F(AppSessionTest, OctaveButtonsRestWhileARunPlaysInTime) {
  std::vector<ScriptEvent> s;
  rest(s, 0, 6000, {0.93f * kW, 0.615f * kH});  // on "octave-"
  PlayRun run = makeRun(s);
  run.exercise = std::string(SORVANE_RESOURCE_DIR) + "/catalog/1-First Steps/1-Ode to Joy.xml";
  run.mode = "rhythm";
  run.keepTake = false;
  const PlayReport r = play(run);
  EXPECT_TRUE(r.dwellFires.empty());
}

// A scored run leaves its timing chart and a line of the song's history in
// the user folder; the next run adds a line and a chart of its own, and the
// catalog shows the best score as stars.
TEST_F(AppSessionTest, AScoredRunWritesItsChartAndHistoryAndTheCatalogShowsItsStars) {
  FirstSong library;
  ASSERT_NO_FATAL_FAILURE(firstSong(&library));
  const CatalogEntry* folder = &library.folder;
  const CatalogEntry& song = library.song;
  const int songIndex = library.songIndex;

  PlayRun run;
  ASSERT_NO_FATAL_FAILURE(noiselessRun(song.path, &run));
  run.wallClock = [] { return 1797194512LL; };  // one moment for both runs: the second chart gets "-2"

  const PlayReport first = play(run);
  ASSERT_TRUE(first.scored);
  ASSERT_FALSE(first.timingChart.empty()) << "the run reached the end of the song";
  const std::string history = (user_ / "scores" / (ScoreArchive::songKey(song.path) + "-history.csv")).string();
  EXPECT_EQ(first.scoreHistory, history);
  Image chart;
  std::string error;
  ASSERT_TRUE(chart.load(first.timingChart, &error)) << error;
  EXPECT_EQ(chart.width(), 1280);
  EXPECT_EQ(chart.height(), 640);
  EXPECT_EQ(fs::path(first.timingChart).parent_path(), user_ / "scores");
  EXPECT_NE(first.timingChart.find("-timing.png"), std::string::npos);
  ConfigMessages m;
  auto runs = loadScoreHistory(history, &m);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FLOAT_EQ(runs[0].totalScore, 100.0f);
  EXPECT_FLOAT_EQ(runs[0].accuracy, 100.0f);
  EXPECT_EQ(runs[0].mode, "rhythm");
  EXPECT_EQ(runs[0].dateTime, isoLocalTime(1797194512));
  std::ostringstream json;
  first.writeJson(json);
  EXPECT_NE(json.str().find("\"scoreHistory\":\"" + history + "\""), std::string::npos);

  fs::remove(user_ / kSettingsFileName);
  const PlayReport second = play(run);
  ASSERT_FALSE(second.timingChart.empty());
  EXPECT_NE(second.timingChart, first.timingChart);
  EXPECT_TRUE(fs::exists(first.timingChart));
  runs = loadScoreHistory(history, &m);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[1].totalScore, 100.0f);
  EXPECT_TRUE(m.lines.empty());

  // The catalog, opened on the song's folder, shows five stars on it.
  fs::remove(user_ / kSettingsFileName);
  const float selectX = 0.93f, selectY = 0.12f;
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(makeRun({click(100, 0.06f, 0.89f), click(300, folder->centreX, folder->centreY),
                                   click(500, selectX, selectY)}),
                          g);
  session.advanceTo(800);
  const CatalogPage* grid = AppProbe(session.app()).catalogScreen().grid();
  ASSERT_NE(grid, nullptr);
  ASSERT_GT(grid->entryButtons().size(), static_cast<size_t>(songIndex));
  EXPECT_EQ(grid->entryButtons()[static_cast<size_t>(songIndex)].starCount, 5);
  EXPECT_TRUE(grid->entryButtons()[static_cast<size_t>(songIndex)].showStars);
}

// The memory game plays through the note dwell buttons even with "Dwell
// Time;Notes" off: after the demonstration, resting on the first note's key
// plays it.
TEST_F(AppSessionTest, TheMemoryGameIsPlayedThroughTheNoteDwellButtons) {
  PlayRun run = makeRun();
  run.exercise = std::string(SORVANE_RESOURCE_DIR) + "/catalog/3-Hymns and Ballads/3-Greensleeves.xml";
  run.mode = "memory";
  run.keepTake = false;
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(run, g);
  session.advanceTo(6000);  // the first demonstration is over
  const AppProbe app(session.app());
  ASSERT_FALSE(app.songRun().snapshot().demonstrating);
  const Point p = app.play().layout().keyPoint(app.songRun().snapshot().firstKey);
  for (int64_t t = 6000; t < 9000; t += 16) {
    session.feed(ev(t, ScriptEventKind::Gaze, p.x, p.y));
    session.advanceTo(t + 16);
  }
  const PlayReport& r = session.finish();
  EXPECT_FALSE(ons(r).empty());
}

TEST_F(AppSessionTest, ShortcutsComeFromTypedCharacters) {
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(makeRun(), g);
  const GazeInput& gaze = AppProbe(session.app()).gaze();
  const int start = gaze.filter().fixationSamples();
  session.feed(ev(0, ScriptEventKind::Key, 0, 0, '<', true));
  EXPECT_EQ(gaze.filter().fixationSamples(), start - 1);
  session.feed(ev(0, ScriptEventKind::Key, 0, 0, '>', true));
  session.feed(ev(0, ScriptEventKind::Key, 0, 0, '>', true));
  EXPECT_EQ(gaze.filter().fixationSamples(), start + 1);
  session.feed(ev(0, ScriptEventKind::Key, 0, 0, '>', false));  // no Alt: nothing
  EXPECT_EQ(gaze.filter().fixationSamples(), start + 1);
}

TEST_F(AppSessionTest, HoldingAForFiveSecondsTogglesPermanentAlt) {
  HeadlessGraphics g(kW, kH);
  HeadlessSession session(makeRun(), g);
  session.feed(ev(0, ScriptEventKind::Key, 0, 0, 'f'));
  EXPECT_FALSE(session.window().isFullscreen()) << "'f' needs Alt";
  session.feed(ev(0, ScriptEventKind::KeyDown, 0, 0, 'a'));
  session.advanceTo(4000);
  session.feed(ev(0, ScriptEventKind::KeyUp, 0, 0, 'a'));
  EXPECT_FALSE(AppProbe(session.app()).permanentAlt()) << "released before five seconds";
  session.feed(ev(0, ScriptEventKind::KeyDown, 0, 0, 'a'));
  session.advanceTo(6100);  // five seconds from the first press since the last toggle
  session.feed(ev(0, ScriptEventKind::KeyUp, 0, 0, 'a'));
  EXPECT_TRUE(AppProbe(session.app()).permanentAlt());
  session.feed(ev(0, ScriptEventKind::Key, 0, 0, 'f'));
  EXPECT_TRUE(session.window().isFullscreen());
}

TEST_F(AppSessionTest, TheHelpViewAndTheSuspendedInterfaceReleaseTheSoundingNote) {
  for (int key : {'h', 'L'}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(key)));
    std::vector<ScriptEvent> s;
    rest(s, 0, 400, keyPoint(1));
    s.push_back(ev(500, ScriptEventKind::Key, 0, 0, key, true));
    rest(s, 600, 400, keyPoint(3));  // ignored until the mode ends
    const PlayReport r = play(makeRun(s));
    fs::remove(user_ / kSettingsFileName);
    ASSERT_EQ(ons(r).size(), 1u);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_FALSE(r.notes[1].on);
    EXPECT_EQ(r.notes[1].tMs, 500);
  }
}

}  // namespace
}  // namespace sorvane
