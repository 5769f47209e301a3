// Every page and every key, through the whole program in process: pages
// opened and closed by click, by gaze and by key, the choices they make,
// and the settings file written at exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_probe.h"
#include "app/headless_runner.h"
#include "platform/keys.h"
#include "settings/persisted_parameters.h"
#include "songs/song_catalog.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 1366, kH = 768;

class AppPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = fs::temp_directory_path() /
            ("sorvane_pages_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(user_);
    fs::create_directories(user_);
    run_.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
    run_.folders.user = user_.string() + "/";
    run_.keepTake = false;
  }
  void TearDown() override { fs::remove_all(user_); }

  HeadlessSession& start() {
    session_ = std::make_unique<HeadlessSession>(run_, graphics_);
    session_->advanceTo(100);
    return *session_;
  }
  // A click at a button's place, then a few frames.
  void click(float fx, float fy, bool alt = false) {
    ScriptEvent e;
    e.kind = ScriptEventKind::Click;
    e.x = fx * kW;
    e.y = fy * kH;
    e.alt = alt;
    session_->feed(e);
    session_->advanceTo(session_->nowMs() + 150);
  }
  void click(const DwellButton& b) { click(b.centreX, b.centreY); }
  // The tracker resting on a point for `ms`.
  void rest(float fx, float fy, int ms) {
    for (int t = 0; t < ms; t += 16) {
      ScriptEvent e;
      e.kind = ScriptEventKind::Gaze;
      e.x = fx * kW;
      e.y = fy * kH;
      session_->feed(e);
      session_->advanceTo(session_->nowMs() + 16);
    }
  }
  void key(int k, bool alt = true) {
    ScriptEvent e;
    e.kind = ScriptEventKind::Key;
    e.key = k;
    e.alt = alt;
    session_->feed(e);
    session_->advanceTo(session_->nowMs() + 50);
  }
  const char* top() { return session_->app().topPage()->name(); }
  App& app() { return session_->app(); }

  fs::path user_;
  PlayRun run_;
  HeadlessGraphics graphics_{kW, kH};
  std::unique_ptr<HeadlessSession> session_;
};

TEST_F(AppPagesTest, AWalkThroughThePagesIsSavedAtExit) {
  start();
  // Options by click: another instrument, then Select closes the page.
  click(0.18f, 0.89f);
  ASSERT_STREQ(top(), "options");
  const int instruments = AppProbe(app()).sound().catalog().size();
  ASSERT_GE(instruments, 2);
  const int other = AppProbe(app()).sound().userIndex() == 0 ? 1 : 0;
  click(AppProbe(app()).optionsPage().grid[static_cast<size_t>(other)]);
  EXPECT_EQ(AppProbe(app()).sound().userIndex(), other);
  EXPECT_TRUE(AppProbe(app()).optionsPage().grid[static_cast<size_t>(other)].selected);
  // The advanced page by Alt+X covers the options page.
  key('X');
  ASSERT_STREQ(top(), "advanced");
  const AdvancedPage& adv = AppProbe(app()).advancedPage();
  click(adv.dwell.plus);
  click(adv.notation.button);
  const int notation = app().parameters().record.notation;
  click(adv.select);
  EXPECT_STREQ(top(), "options") << "Select closes the advanced page only";
  click(AppProbe(app()).optionsPage().select);
  EXPECT_STREQ(top(), "main");
  // The parameters page: one key more.
  click(0.07f, 0.11f);
  ASSERT_TRUE(AppProbe(app()).mainScreen().parametersOpen());
  click(AppProbe(app()).mainScreen().parametersPage.size.plus);
  EXPECT_EQ(AppProbe(app()).play().layout().keyCount(), 13);
  click(0.07f, 0.11f);
  EXPECT_FALSE(AppProbe(app()).mainScreen().parametersOpen());

  session_->finish();
  PersistedParameters saved;
  std::ostringstream log;
  ASSERT_TRUE(saved.importFile((user_ / kSettingsFileName).string(), log)) << log.str();
  EXPECT_EQ(saved.record.dwellTime, 11);
  EXPECT_EQ(saved.record.notation, notation);
  EXPECT_EQ(saved.record.numberOfKeys, 13);
}

TEST_F(AppPagesTest, PagesOpenAndCloseByGazeAndQuitNeedsTwoFiringsWithinFiveSeconds) {
  start();
  rest(0.06f, 0.89f, 1300);  // "Catalog" by dwell
  ASSERT_STREQ(top(), "catalog");
  rest(0.5f, 0.5f, 200);
  rest(0.93f, 0.89f, 1300);  // "Quit" once
  EXPECT_FALSE(session_->quit());
  rest(0.5f, 0.5f, 5200);    // the question lapses
  rest(0.93f, 0.89f, 1300);
  EXPECT_FALSE(session_->quit());
  rest(0.5f, 0.5f, 1700);    // beyond the alive time: the next visit dwells afresh
  rest(0.93f, 0.89f, 1300);
  EXPECT_TRUE(session_->quit());
}

TEST_F(AppPagesTest, OptionsOpenedByGazeClosesBySelect) {
  start();
  rest(0.18f, 0.89f, 1300);
  ASSERT_STREQ(top(), "options");
  rest(0.5f, 0.95f, 1700);
  rest(0.93f, 0.12f, 1300);
  EXPECT_STREQ(top(), "main");
}

// A page that opens under the gaze fires none of its buttons before a whole
// dwell: the catalog's entry under "Catalog", the instrument under
// "Options" when the page is opened again soon after it closed.
TEST_F(AppPagesTest, APageOpeningUnderTheGazeFiresNothingAtOnce) {
  start();
  const auto firesSince = [this](size_t from) {
    std::vector<std::string> names;
    const auto& fires = session_->report().dwellFires;
    for (size_t i = from; i < fires.size(); ++i) names.push_back(fires[i].name);
    return names;
  };
  rest(0.06f, 0.89f, 1300);  // "Catalog" by dwell; the look stays
  ASSERT_STREQ(top(), "catalog");
  size_t from = session_->report().dwellFires.size();
  rest(0.06f, 0.89f, 600);
  EXPECT_EQ(firesSince(from), std::vector<std::string>{});
  click(0.93f, 0.12f);  // "Select": Play Free, the page closes

  rest(0.18f, 0.89f, 1300);  // "Options" by dwell; an instrument lies under the look
  ASSERT_STREQ(top(), "options");
  click(0.93f, 0.12f);       // "Select"
  ASSERT_STREQ(top(), "main");
  // The look stays: "Options" fires again after a dwell, within the alive
  // time of the instrument's last update; the instrument starts afresh.
  from = session_->report().dwellFires.size();
  for (int t = 0; t < 2000 && std::string(top()) != "options"; t += 16) rest(0.18f, 0.89f, 16);
  ASSERT_STREQ(top(), "options");
  rest(0.18f, 0.89f, 600);
  EXPECT_EQ(firesSince(from), std::vector<std::string>{"Options"});
}

// The memory game demonstrates a repeated (centre) entry by sounding the
// same note again: "Ode to Joy" begins with a key and a centre entry.
TEST_F(AppPagesTest, TheMemoryDemonstrationSoundsARepeatedNoteAgain) {
  const std::string ode = std::string(SORVANE_RESOURCE_DIR) + "/catalog/1-First Steps/1-Ode to Joy.xml";
  if (!fs::exists(ode)) GTEST_SKIP() << "song library not built";
  start();
  app().dispatch(Command{CommandKind::LoadSong, 0, CommandSource::Program, ode});
  app().dispatch(Command{CommandKind::PracticeModeSet, 2, CommandSource::Program, {}});
  app().dispatch(Command{CommandKind::StopPlay, 1, CommandSource::Program, {}});
  session_->advanceTo(session_->nowMs() + 3000);
  std::vector<int> guideOns;
  for (const PlayReport::Note& n : session_->report().notes)
    if (n.on && n.source == 0) guideOns.push_back(n.note);
  ASSERT_GE(guideOns.size(), 3u);
  EXPECT_EQ(guideOns[1], guideOns[0]) << "the centre entry repeats the first note";
  EXPECT_NE(guideOns[2], guideOns[1]);
}

TEST_F(AppPagesTest, FactoryResetPutsEveryControlBack) {
  start();
  key('X');
  const AdvancedPage& adv = AppProbe(app()).advancedPage();
  click(adv.dwell.plus);
  click(adv.rotate);
  click(adv.seventh);
  EXPECT_EQ(app().parameters().record.dwellTime, 11);
  EXPECT_TRUE(app().parameters().record.circleRotated);
  click(adv.factoryReset);
  click(adv.factoryReset);
  session_->advanceTo(session_->nowMs() + 200);
  const ParameterRecord& r = app().parameters().record;
  EXPECT_EQ(r.dwellTime, 10);
  EXPECT_FALSE(r.circleRotated);
  EXPECT_FALSE(r.addSeventh);
  EXPECT_EQ(adv.dwell.value, 10);
  EXPECT_FALSE(adv.rotate.selected);
  EXPECT_FALSE(adv.seventh.selected);
  EXPECT_FLOAT_EQ(AppProbe(app()).play().layout().rotation, 0.0f);
}

TEST_F(AppPagesTest, KeysActOnTheirControls) {
  start();
  const AppProbe a(app());
  const struct {
    int key;
    bool alt;
    std::function<int()> read;
    int change;
  } cases[] = {
      {kKeyUp, false, [&] { return a.mainScreen().volumePage.master.value; }, 1},
      {kKeyDown, true, [&] { return a.mainScreen().volumePage.master.value; }, -1},
      {'7', true, [&] { return a.mainScreen().volumePage.user.value; }, 1},
      {'i', true, [&] { return a.mainScreen().volumePage.help.value; }, -1},
      {'0', true, [&] { return a.mainScreen().volumePage.accompaniment.value; }, 1},
      {'5', true, [&] { return static_cast<int>(a.parameters().record.transpose); }, 1},
      {'2', true, [&] { return a.play().layout().keyCount(); }, 1},
      {'w', true, [&] { return a.play().layout().keyCount(); }, -1},
      {'3', true, [&] { return static_cast<int>(a.parameters().record.firstNote); }, 1},
      {'M', true, [&] { return a.modes().metronomeView; }, 1},
      {'v', true, [&] { return static_cast<int>(a.modes().slaveMode); }, 1},
      {'S', true, [&] { return static_cast<int>(a.modes().metronomeToMidi); }, 1},
      {'D', true, [&] { return static_cast<int>(a.modes().debugInfo); }, 1},
      {'C', true, [&] { return static_cast<int>(a.modes().colouredChronometer); }, 1},
      {'l', true, [&] { return static_cast<int>(a.buttonsLocked()); }, 1},
      {'k', true, [&] { return static_cast<int>(a.modes().clickWithMouse); }, 1},
      {'T', true, [&] { return static_cast<int>(a.modes().flashing); }, 1},
      {'5', false, [&] { return static_cast<int>(a.parameters().record.transpose); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + (c.alt ? " with Alt" : ""));
    const int before = c.read();
    key(c.key, c.alt);
    EXPECT_EQ(c.read(), before + c.change);
  }
  EXPECT_NEAR(a.sound().engine().masterGain(), masterOrUserGain(10), 1e-6);
  EXPECT_FALSE(a.parameters().record.clickWithMouse) << "Alt+k does not change the stored value";
}

TEST_F(AppPagesTest, AltTwoKeepsTheKeyCountWithinTheChosenSet) {
  start();
  const AppProbe a(app());
  const ButtonGroup& list = a.mainScreen().parametersPage.scaleList;
  const size_t chordSet = list.buttons.size() - 1;  // chord sets follow the scales
  click(0.07f, 0.11f);
  click(list.buttons[chordSet]);
  const int chords = a.play().layout().keyCount();
  for (int i = 0; i < 3; ++i) key('2');
  EXPECT_EQ(a.play().layout().keyCount(), chords);
  key('w');
  EXPECT_EQ(a.play().layout().keyCount(), chords - 1);
}

TEST_F(AppPagesTest, OctaveButtonsStopAnOctaveFromTheTop) {
  start();
  for (int i = 0; i < 6; ++i) click(AppProbe(app()).mainScreen().octaveUp());
  const int sounding = AppProbe(app()).mainScreen().state.referenceNote + app().parameters().record.transpose;
  EXPECT_GE(sounding, 91);
  EXPECT_LT(sounding, 103);
  EXPECT_EQ(app().parameters().record.transpose % 12, 0);
}

// The installer's commands run through the shell while the window steps
// aside; a failing one is logged and the program carries on.
// The catalog's practice settings choose how the song is practised, and the
// song controls of that mode act on the run.
TEST_F(AppPagesTest, PracticeSettingsChooseTheModeAndTheSongControlsActOnIt) {
  const std::string root = std::string(SORVANE_RESOURCE_DIR) + "/catalog";
  SongCatalog catalog(root);
  catalog.buildRoot();
  const CatalogEntry* folder = nullptr;
  for (const CatalogEntry& e : catalog.entries())
    if (!folder && e.kind == CatalogEntry::Kind::Folder) folder = &e;
  ASSERT_NE(folder, nullptr);
  SongCatalog inside(root);
  inside.build(folder->path);
  const CatalogEntry* song = nullptr;
  for (const CatalogEntry& e : inside.entries())
    if (!song && e.kind == CatalogEntry::Kind::Exercise) song = &e;
  ASSERT_NE(song, nullptr);

  start();
  click(0.06f, 0.89f);  // "Catalog"
  click(folder->centreX, folder->centreY);
  click(0.93f, 0.12f);  // "Select": into the folder
  EXPECT_FALSE(AppProbe(app()).catalogScreen().practiceSettingsOffered());
  click(song->centreX, song->centreY);
  ASSERT_TRUE(AppProbe(app()).catalogScreen().practiceSettingsOffered());
  click(AppProbe(app()).catalogScreen().modeGroup().buttons[1]);  // "Practice;without rhythm"
  click(0.69f, 0.63f);  // "Silence Errors"
  click(0.8f, 0.89f);   // "Notes per;step" plus: 2 -> 3
  EXPECT_EQ(app().parameters().record.notesPerStep, 3);
  click(0.93f, 0.12f);  // "Select": load it
  EXPECT_EQ(app().loadedSong(), song->path);
  EXPECT_EQ(AppProbe(app()).songRun().snapshot().mode, ExerciseMode::PracticeWithoutRhythm);
  EXPECT_TRUE(AppProbe(app()).play().routing().silenceErrors.load());
  EXPECT_TRUE(app().modes().visualGuide);

  const SongControls& controls = AppProbe(app()).mainScreen().songControls;
  click(controls.progress.plus);  // one step of three notes
  EXPECT_EQ(AppProbe(app()).songRun().snapshot().progressValue, 3);
  click(controls.x5);
  click(controls.progress.plus);  // the step and four more
  EXPECT_EQ(AppProbe(app()).songRun().snapshot().progressValue, 3 + 3 + 4);
  click(0.07f, 0.11f);  // "Stop/Play": the practice waits at the Progress entry
  EXPECT_TRUE(AppProbe(app()).songRun().snapshot().stopPlay);
  EXPECT_EQ(AppProbe(app()).songRun().snapshot().noteCounter, 10);
  click(controls.undo);
  EXPECT_EQ(AppProbe(app()).songRun().snapshot().noteCounter, 8);
}

TEST_F(AppPagesTest, CommunicateRunsItsCommandAndAFailureIsOnlyLogged) {
  // A resource folder like the real one with our own "settings.txt".
  const fs::path res = user_ / "res";
  fs::create_directories(res);
  for (const auto& e : fs::directory_iterator(SORVANE_RESOURCE_DIR))
    if (e.path().filename() != "settings.txt") fs::create_symlink(e.path(), res / e.path().filename());
  const fs::path mark = user_ / "ran";
  for (const std::string& command : {"touch '" + mark.string() + "'", std::string("exit 3")}) {
    SCOPED_TRACE(command);
    std::ofstream(res / "settings.txt") << "communicationCommand " << command << "\ncalibrateCommand\n";
    run_.folders.resource = res.string() + "/";
    start();
    click(0.06f, 0.89f);  // "Catalog"; "Play Free" is chosen
    ASSERT_STREQ(top(), "catalog");
    click(0.81f, 0.9f);   // "Communicate"
    EXPECT_FALSE(session_->window().minimised()) << "restored afterwards";
    EXPECT_FALSE(session_->quit());
    const PlayReport& r = session_->finish();
    if (command == "exit 3") {
      EXPECT_NE(std::find(r.log.begin(), r.log.end(), "The command ended with status 3: exit 3"), r.log.end());
    } else {
      EXPECT_TRUE(fs::exists(mark));
    }
    session_.reset();
  }
}

}  // namespace
}  // namespace sorvane
