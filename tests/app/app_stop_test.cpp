// A stop from outside while the start is still loading instruments: the
// program leaves without waiting for the load, and the user's settings file
// is never replaced by values the program did not read from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/headless_devices.h"
#include "gaze/intelligaze_runtime.h"
#include "platform/osc_source.h"
#include "settings/persisted_parameters.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Keeps every line; the first "Loading ..." line holds the loading thread
// until the test lets it go, so the stop comes while an instrument loads.
class GatedLog final : public Log {
 public:
  void line(const std::string& text) override {
    std::unique_lock<std::mutex> lock(mutex_);
    lines_.push_back(text);
    if (text.rfind("Loading ", 0) != 0 || text == "Loading cancelled" || loadingSeen_) return;
    loadingSeen_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  bool waitForLoading() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return loadingSeen_; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool loadingSeen_ = false, released_ = false;
};

std::string bytesOf(const fs::path& p) {
  std::ostringstream s;
  s << std::ifstream(p, std::ios::binary).rdbuf();
  return s.str();
}

// The program's App on headless devices, with MyThread on its own thread as
// in the GUI program.
class AppStop : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = fs::temp_directory_path() / ("sorvane_stop_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(user_);
    fs::create_directories(user_);
    // The user's own settings: nothing here is a factory default, and nothing
    // changes when the program reads and writes them back.
    PersistedParameters p;
    p.record.numberOfKeys = 20;
    p.record.dwellTime = 7;
    p.record.transpose = 3;
    p.addName("Quit");
    std::ostringstream ignored;
    ASSERT_TRUE(p.exportFile(settings().string(), ignored));
    original_ = bytesOf(settings());
    options_.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
    options_.folders.user = user_.string() + "/";
    options_.threaded = true;
  }
  void TearDown() override { fs::remove_all(user_); }
  fs::path settings() const { return user_ / kSettingsFileName; }

  fs::path user_;
  std::string original_;
  AppOptions options_;
  SteadyClock clock_;
  HeadlessGraphics graphics_{1366, 768};
  HeadlessWindow window_{1366, 768};
  OfflineAudioDevice audio_;
  RecordingMidiOutput midiOut_;
  FakeMidiInput midiIn_;
  ScriptedEyeXRuntime eyeX_;
  std::unique_ptr<IntelliGazeRuntime> intelliGaze_ = makePlatformIntelliGazeRuntime();
  FakeOscSource osc_;
  GatedLog log_;
  AppDevices devices_{clock_, graphics_, window_, audio_, midiOut_, midiIn_, eyeX_, *intelliGaze_, osc_, log_};
};

TEST_F(AppStop, AStopDuringTheStartsLoadEndsItAndKeepsTheUsersSettings) {
  auto app = std::make_unique<App>(devices_, options_);
  app->setup();
  ASSERT_TRUE(log_.waitForLoading());
  app->requestStop();
  log_.release();
  EXPECT_TRUE(window_.closeRequested());
  app.reset();  // the exit: saves, joins MyThread

  const std::vector<std::string> lines = log_.lines();
  const auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("Loading cancelled"));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Loaded ", 0) == 0; }),
            0);
  EXPECT_EQ(bytesOf(settings()), original_) << "the settings read at the start are the ones written at exit";
}

TEST_F(AppStop, AnAppThatEndsBeforeReadingTheSettingsLeavesTheFileAlone) {
  { App app(devices_, options_); }
  EXPECT_EQ(bytesOf(settings()), original_);
  EXPECT_FALSE(fs::exists(user_ / (std::string(kSettingsFileName) + ".tmp")));
}

}  // namespace
}  // namespace sorvane
