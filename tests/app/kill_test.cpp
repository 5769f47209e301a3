// Ends the program with SIGTERM and then SIGKILL at random moments of a run,
// including while it saves its parameters at exit: "SorvaneSettings.dat" must
// always be the old file or the complete new one, a temporary file left by a
// kill must not disturb the next start, and the program must start again.
// SORVANE_KILLS sets the number of kills (bench/kill-during-save runs 1,000),
// SORVANE_KILL_SEED repeats a sequence.

#include <signal.h>

#include <random>

#include "app_process.h"
#include "settings/persisted_parameters.h"

namespace sorvane {
namespace {

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

using Seconds = std::chrono::duration<double>;

TEST_F(AppTest, KillsAtAnyMomentLeaveTheOldOrTheNewSettingsFile) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  const fs::path settings = user() / kSettingsFileName;
  const std::vector<std::string> args = {"--screenshot", (home_ / "k.png").string(), "--frames", "5"};
  fs::create_directories(user());
  // The old file differs from what the exit writes: "Reverb" is stored off.
  PersistedParameters old;
  old.setFactoryDefaults();
  old.record.reverb = true;
  old.record.numberOfKeys = 9;
  old.lockedButtons = {"Quit", "Help"};
  const std::vector<uint8_t> oldBytes = old.encode();
  writeBytes(settings, oldBytes);

  // A run that ends by itself: the new file, and how long a run lasts.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(waitExit(start(args), 120), 0) << err();
  const double runSeconds = Seconds(std::chrono::steady_clock::now() - t0).count();
  const std::vector<uint8_t> newBytes = readBytes(settings);
  PersistedParameters saved = old;
  saved.record.reverb = false;
  ASSERT_EQ(newBytes, saved.encode());

  const int kills = envInt("SORVANE_KILLS", 10);
  const unsigned seed = static_cast<unsigned>(envInt("SORVANE_KILL_SEED", static_cast<int>(std::random_device{}())));
  std::mt19937 rng(seed);
  // SIGTERM anywhere from the start to a little past a whole run; SIGKILL
  // soon after, often while the exit steps (the save among them) run.
  std::uniform_real_distribution<double> termAt(0.0, runSeconds * 1.1);
  std::uniform_real_distribution<double> killAfter(0.0, 0.4);
  int keptOld = 0, wroteNew = 0, exitedFirst = 0;
  for (int i = 0; i < kills; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i) + " of seed " + std::to_string(seed));
    writeBytes(settings, oldBytes);
    const pid_t pid = start(args);
    std::this_thread::sleep_for(Seconds(termAt(rng)));
    ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(Seconds(killAfter(rng)));
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ++exitedFirst;
      running_.erase(std::find(running_.begin(), running_.end(), pid));
    } else {
      ::kill(pid, SIGKILL);
      ASSERT_NE(waitExit(pid, 30), -1);
    }
    const std::vector<uint8_t> now = readBytes(settings);
    if (now == oldBytes) {
      ++keptOld;
    } else if (now == newBytes) {
      ++wroteNew;
    } else {
      ADD_FAILURE() << "the settings file is neither the old nor the new one (" << now.size() << " bytes)";
      writeBytes(settings, oldBytes);
    }
  }
  std::printf("%d kills (seed %u): %d left the old file, %d the new one; %d runs had ended before SIGKILL\n",
              kills, seed, keptOld, wroteNew, exitedFirst);

  // Whatever temporary file the kills left, the next start runs and saves.
  writeBytes(settings, oldBytes);
  ASSERT_EQ(waitExit(start(args), 120), 0) << err();
  EXPECT_EQ(readBytes(settings), newBytes);
  EXPECT_FALSE(fs::exists(settings.string() + ".tmp"));
}

}  // namespace
}  // namespace sorvane
