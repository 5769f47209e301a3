// Playability of the default songs for a simulated player on a noisy eye
// tracker: the bot's gaze goes through the whole program headless (the
// tracker seam, the fixation filter, note selection, the song session), in
// play-with-rhythm mode, at several noise levels and tracker rates.
//
//   build/bench/playability [--seeds N] [--songs SUBSTRING] [--fixation-samples N] [--fixation-dispersion N]
//                          [--rate HZ] [--noise PX]
//
// --fixation-samples sets the gaze responsiveness (fixation samples, 2..6)
// the program starts with, --fixation-dispersion the "settings.txt" value; --rate and --noise run one condition only.
//
// Per song and condition: the share of melody notes the session's score
// matched, the mean and 95th-percentile absolute timing error of the
// player's note-ons against the melody (each melody entry takes the nearest
// unclaimed note-on within half a quarter), wrong notes (the score's count),
// spurious notes (player note-ons that no melody entry claimed, passing
// glances included) and dwell buttons fired while the run plays.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/headless_devices.h"
#include "app/headless_runner.h"
#include "cli/bot.h"
#include "midi/note_output.h"
#include "platform/folders.h"
#include "settings/persisted_parameters.h"

namespace fs = std::filesystem;
using namespace sorvane;

namespace {

struct Figures {
  double matched = 0, scorable = 0;
  std::vector<double> errors;
  int wrong = 0, spurious = 0, dwell = 0;
  void add(const Figures& o) {
    matched += o.matched;
    scorable += o.scorable;
    errors.insert(errors.end(), o.errors.begin(), o.errors.end());
    wrong += o.wrong;
    spurious += o.spurious;
    dwell += o.dwell;
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

Figures runOne(const std::string& exercise, const BotOptions& o, const Folders& folders) {
  Figures f;
  BotSong song;
  NoteLayout layout;
  std::vector<std::string> messages;
  if (!loadBotExercise(o, &song, &layout, &messages)) return f;
  const std::vector<GazeSample> samples = sampleGaze(planFixations(song, layout, o), o);
  PlayRun run;
  run.folders = folders;
  run.exercise = exercise;
  run.mode = "rhythm";
  run.keepTake = false;
  for (const GazeSample& s : samples) {
    if (s.blink && s.x == 0 && s.y == 0 && o.blinkSamples == BlinkSamples::None) continue;
    ScriptEvent e;
    e.tMs = s.tMs;
    e.kind = ScriptEventKind::Gaze;
    e.x = s.x;
    e.y = s.y;
    run.script.push_back(e);
  }
  HeadlessGraphics g(o.width, o.height);
  const PlayReport r = runHeadless(run, g, {});
  f.matched = r.score.matched;
  f.scorable = r.score.scorable;
  f.wrong = r.score.wrongNotes;
  // Fires while the run plays: after its end the song buttons come back by
  // the rest area where the simulated player keeps looking.
  double songEnd = 0;
  for (const ExerciseNote& m : song.melody) songEnd = std::max(songEnd, song.msAt(m.start + m.duration));
  const double runEnd = song.countDown * 60000.0 / song.tempo + songEnd;
  for (const PlayReport::Named& fire : r.dwellFires)
    if (static_cast<double>(fire.tMs) < runEnd) ++f.dwell;

  // Melody onsets on the run's clock: the run starts at 0, position 0 follows the count-down.
  const double msPerQuarter = 60000.0 / song.tempo;
  const double zero = song.countDown * msPerQuarter;
  std::vector<double> ons;
  for (const PlayReport::Note& n : r.notes)
    if (n.on && n.source == kPlayerNote) ons.push_back(static_cast<double>(n.tMs));
  std::vector<bool> claimed(ons.size(), false);
  for (const ExerciseNote& m : song.melody) {
    if (m.keyIndex == kRestKey || m.unscored) continue;
    const double at = zero + song.msAt(m.start);
    int best = -1;
    for (size_t i = 0; i < ons.size(); ++i) {
      if (claimed[i] || std::fabs(ons[i] - at) > 0.5 * msPerQuarter) continue;
      if (best < 0 || std::fabs(ons[i] - at) < std::fabs(ons[static_cast<size_t>(best)] - at)) best = static_cast<int>(i);
    }
    if (best < 0) continue;
    claimed[static_cast<size_t>(best)] = true;
    f.errors.push_back(std::fabs(ons[static_cast<size_t>(best)] - at));
  }
  for (bool c : claimed)
    if (!c) ++f.spurious;
  return f;
}

void printRow(const char* song, double noise, double rate, const Figures& f) {
  std::printf("%-22s %5.0f %5.0f %7.1f %8.1f %8.1f %6d %8d %6d\n", song, noise, rate,
              f.scorable > 0 ? 100.0 * f.matched / f.scorable : 0.0, mean(f.errors), percentile(f.errors, 0.95),
              f.wrong, f.spurious, f.dwell);
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 1, fixationSamples = 0, dispersion = 0;
  double oneRate = 0, oneNoise = -1;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seeds")) seeds = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--songs")) only = argv[i + 1];
    if (!std::strcmp(argv[i], "--fixation-samples")) fixationSamples = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--fixation-dispersion")) dispersion = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rate")) oneRate = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--noise")) oneNoise = std::atof(argv[i + 1]);
  }
  // The settings every run starts from (the default ones unless asked).
  auto writeSettings = [&](const fs::path& file) {
    if (fixationSamples <= 0) return;
    PersistedParameters p;
    p.setFactoryDefaults();
    p.record.gazeResponsiveness = fixationSamples;
    const std::vector<uint8_t> bytes = p.encode();
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  Folders folders = computeFolders(executableDir());
  if (!std::getenv("PROGRAMDATA")) folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
  const fs::path scratch = fs::temp_directory_path() / ("sorvane_playability_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  folders.user = scratch.string() + "/";
  if (dispersion > 0) {
    // The shipped resources, but a "settings.txt" with that value.
    const fs::path res = scratch / "resources";
    fs::create_directories(res);
    for (const auto& e : fs::directory_iterator(folders.resource))
      if (e.path().filename() != "settings.txt") fs::create_symlink(fs::absolute(e.path()), res / e.path().filename());
    std::FILE* f = std::fopen((res / "settings.txt").string().c_str(), "w");
    if (f) {
      std::fprintf(f, "fixationDispersion %d\n", dispersion);
      std::fclose(f);
    }
    folders.resource = res.string() + "/";
  }

  std::vector<fs::path> songs;
  for (const auto& e : fs::recursive_directory_iterator(folders.resource + "catalog")) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".xml" || ext == ".txt") && e.path().filename() != "folderName.txt" &&
        e.path().string().find(only) != std::string::npos)
      songs.push_back(e.path());
  }
  std::sort(songs.begin(), songs.end());
  const double noises[] = {0, 10, 20, 30};
  const double rates[] = {30, 60, 90};
  std::printf("%-22s %5s %5s %7s %8s %8s %6s %8s %6s\n", "song", "noise", "Hz", "match%", "mean ms", "p95 ms",
              "wrong", "spurious", "dwell");
  for (double rate : rates) {
    if (oneRate > 0 && rate != oneRate) continue;
    for (double noise : noises) {
      if (oneNoise >= 0 && noise != oneNoise) continue;
      Figures all;
      for (const fs::path& song : songs) {
        Figures f;
        for (int seed = 1; seed <= seeds; ++seed) {
          BotOptions o;
          o.exercise = song.string();
          o.mode = BotMode::Rhythm;
          o.rate = rate;
          o.noisePx = noise;
          o.seed = static_cast<uint64_t>(seed);
          writeSettings(scratch / "SorvaneSettings.dat");
          f.add(runOne(song.string(), o, folders));
        }
        printRow(song.stem().string().c_str(), noise, rate, f);
        std::fflush(stdout);
        all.add(f);
        fs::remove(scratch / "SorvaneSettings.dat");
      }
      printRow("ALL SONGS", noise, rate, all);
      std::printf("\n");
    }
  }
  fs::remove_all(scratch);
  return 0;
}
