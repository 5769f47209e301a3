// Playability of the default songs for a simulated player on an eye tracker:
// the bot's gaze goes through the whole program headless (the tracker seam,
// the gaze filter, note selection, the song session), in play-with-rhythm
// mode, under a table of named tracker and player conditions at 30 to 120 Hz,
// several seeds each, with the adaptive filter (the shipped settings) and the
// classic one ("fixationDispersion" set) side by side.
//
//   build/bench/playability [--seeds 3] [--songs SUBSTRING] [--condition NAME] [--rate HZ]
//                           [--filter adaptive|classic|both] [--fixation-dispersion 7]
//                           [--fixation-samples N] [--per-song]
//
// Per condition, rate and filter, over every song and seed: the share of
// scored melody notes the session's score matched, the mean and 95th
// percentile of the absolute timing error of the player's note-ons against
// the melody beyond the tracker's own latency (each melody entry takes the
// nearest unclaimed note-on within half a quarter; unscored entries claim
// theirs too but are not counted), spurious notes (player note-ons that no
// melody entry claimed, passing glances included) per ten song runs and the
// most in one run, and dwell buttons fired while the run plays. The last
// column says whether the goals hold: at least 97 % matched, at most 40 ms
// mean error, at most one spurious note in ten songs, no dwell button; for
// a player with nystagmus at least 95 % matched and at most one spurious
// note per song.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
  int wrong = 0, spurious = 0, dwell = 0, runs = 0, worstRun = 0;
  void add(const Figures& o) {
    matched += o.matched;
    scorable += o.scorable;
    errors.insert(errors.end(), o.errors.begin(), o.errors.end());
    wrong += o.wrong;
    spurious += o.spurious;
    dwell += o.dwell;
    runs += o.runs;
    worstRun = std::max(worstRun, o.worstRun);
  }
  double matchedPercent() const { return scorable > 0 ? 100.0 * matched / scorable : 0.0; }
  double spuriousPerTen() const { return runs > 0 ? 10.0 * spurious / runs : 0.0; }
};

// A tracker and a player.
struct Condition {
  const char* name;
  const char* what;
  bool nystagmus;
  std::function<void(BotOptions*)> apply;
};

void realistic(BotOptions* o) {
  o->noisePx = 20;
  o->noiseTail = NoiseTail::Heavy;
  o->edgeOffsetPx = 40;
  o->driftPx = 5;
  o->lossEveryS = 10;
  o->lossMs = 200;
  o->undershoot = 0.1;
  o->glissadePx = 8;
  o->trackerLatencyMs = 30;
}

const std::vector<Condition>& conditions() {
  static const std::vector<Condition> table = {
      {"precise", "10 px Gaussian jitter and offset, blinks", false, [](BotOptions* o) { o->noisePx = 10; }},
      {"consumer", "20 px Gaussian jitter and offset, blinks (the bot's defaults)", false, [](BotOptions*) {}},
      {"heavy-tail", "20 px heavy-tailed jitter, lost-sample bursts", false,
       [](BotOptions* o) {
         o->noiseTail = NoiseTail::Heavy;
         o->lossEveryS = 10;
         o->lossMs = 200;
       }},
      {"realistic", "heavy tails, 40 px edge offset, drift, losses, undershoot + glissade, 30 ms latency", false,
       realistic},
      {"noisy", "as realistic with 30 px jitter and offset", false,
       [](BotOptions* o) {
         realistic(o);
         o->noisePx = 30;
       }},
      {"nystagmus", "as realistic with a 4 Hz, 45 px horizontal nystagmus", true,
       [](BotOptions* o) {
         realistic(o);
         o->nystagmusPx = 45;
         o->nystagmusHz = 4;
       }},
  };
  return table;
}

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
    ScriptEvent e;
    e.tMs = s.tMs;
    e.kind = ScriptEventKind::Gaze;
    e.x = s.x;
    e.y = s.y;
    run.script.push_back(e);
  }
  HeadlessGraphics g(o.width, o.height);
  const PlayReport r = runHeadless(run, g, {});
  f.runs = 1;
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

  // Melody onsets on the run's clock, where the tracker's latency puts them:
  // the run starts at 0, position 0 follows the count-down.
  const double msPerQuarter = 60000.0 / song.tempo;
  const double zero = song.countDown * msPerQuarter;
  std::vector<double> ons;
  for (const PlayReport::Note& n : r.notes)
    if (n.on && n.source == kPlayerNote) ons.push_back(static_cast<double>(n.tMs));
  std::vector<bool> claimed(ons.size(), false);
  for (const ExerciseNote& m : song.melody) {
    if (m.keyIndex == kRestKey) continue;
    const double at = zero + song.msAt(m.start) + o.trackerLatencyMs;
    int best = -1;
    for (size_t i = 0; i < ons.size(); ++i) {
      if (claimed[i] || std::fabs(ons[i] - at) > 0.5 * msPerQuarter) continue;
      if (best < 0 || std::fabs(ons[i] - at) < std::fabs(ons[static_cast<size_t>(best)] - at)) best = static_cast<int>(i);
    }
    if (best < 0) continue;
    claimed[static_cast<size_t>(best)] = true;
    if (!m.unscored) f.errors.push_back(std::fabs(ons[static_cast<size_t>(best)] - at));
  }
  for (bool c : claimed)
    if (!c) ++f.spurious;
  f.worstRun = f.spurious;
  return f;
}

bool goalsMet(const Figures& f, bool nystagmus) {
  if (nystagmus) return f.matchedPercent() >= 95.0 && f.worstRun <= 1 && f.dwell == 0;
  return f.matchedPercent() >= 97.0 && mean(f.errors) <= 40.0 && f.spuriousPerTen() <= 1.0 && f.dwell == 0;
}

void printFigures(const Figures& f) {
  std::printf(" %6.1f %5.0f %5.0f %5.1f %3d %3d", f.matchedPercent(), mean(f.errors), percentile(f.errors, 0.95),
              f.spuriousPerTen(), f.worstRun, f.dwell);
}

// The shipped resources, but a "settings.txt" that sets the classic filter.
std::string classicResources(const fs::path& scratch, const std::string& shipped, int dispersion) {
  const fs::path res = scratch / "classic_resources";
  fs::create_directories(res);
  for (const auto& e : fs::directory_iterator(shipped))
    if (e.path().filename() != "settings.txt") fs::create_symlink(fs::absolute(e.path()), res / e.path().filename());
  if (std::FILE* f = std::fopen((res / "settings.txt").string().c_str(), "w")) {
    std::fprintf(f, "fixationDispersion %d\n", dispersion);
    std::fclose(f);
  }
  return res.string() + "/";
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 3, fixationSamples = 0, dispersion = 7;
  double oneRate = 0;
  bool perSong = false;
  std::string only, oneCondition, filters = "both";
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (!std::strcmp(argv[i], "--per-song")) perSong = true;
    else if (value && !std::strcmp(argv[i], "--seeds")) seeds = std::max(1, std::atoi(argv[++i]));
    else if (value && !std::strcmp(argv[i], "--songs")) only = argv[++i];
    else if (value && !std::strcmp(argv[i], "--condition")) oneCondition = argv[++i];
    else if (value && !std::strcmp(argv[i], "--filter")) filters = argv[++i];
    else if (value && !std::strcmp(argv[i], "--fixation-samples")) fixationSamples = std::atoi(argv[++i]);
    else if (value && !std::strcmp(argv[i], "--fixation-dispersion")) dispersion = std::max(1, std::atoi(argv[++i]));
    else if (value && !std::strcmp(argv[i], "--rate")) oneRate = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "playability: unknown or incomplete argument \"%s\"\n", argv[i]);
      return 2;
    }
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
  struct Filter {
    const char* name;
    Folders folders;
  };
  std::vector<Filter> filterRuns;
  if (filters != "classic") filterRuns.push_back({"adaptive", folders});
  if (filters != "adaptive") {
    Folders classic = folders;
    classic.resource = classicResources(scratch, folders.resource, dispersion);
    filterRuns.push_back({"classic", classic});
  }

  std::vector<fs::path> songs;
  for (const auto& e : fs::recursive_directory_iterator(folders.resource + "catalog")) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".xml" || ext == ".txt" || ext == ".csv") &&
        e.path().filename() != "folderName.txt" && e.path().string().find(only) != std::string::npos)
      songs.push_back(e.path());
  }
  std::sort(songs.begin(), songs.end());
  const double rates[] = {30, 60, 90, 120};

  std::printf("%zu songs, %d seeds each; figures per filter: matched %%, mean and p95 timing error (ms, beyond\n"
              "the tracker's latency), spurious notes per ten songs, most in one song, dwell buttons fired\n\n",
              songs.size(), seeds);
  for (const Condition& c : conditions()) {
    if (!oneCondition.empty() && oneCondition != c.name) continue;
    std::printf("%s: %s\n", c.name, c.what);
    std::printf("%-22s %4s", "", "Hz");
    for (const Filter& f : filterRuns) std::printf(" | %-8s %6s %5s %5s %5s %3s %3s %-4s", f.name, "match", "mean", "p95",
                                                   "sp/10", "max", "dw", "goal");
    std::printf("\n");
    for (double rate : rates) {
      if (oneRate > 0 && rate != oneRate) continue;
      std::vector<Figures> all(filterRuns.size());
      std::vector<std::vector<Figures>> bySong(filterRuns.size(), std::vector<Figures>(songs.size()));
      for (size_t fi = 0; fi < filterRuns.size(); ++fi) {
        for (size_t si = 0; si < songs.size(); ++si) {
          for (int seed = 1; seed <= seeds; ++seed) {
            BotOptions o;
            o.exercise = songs[si].string();
            o.mode = BotMode::Rhythm;
            c.apply(&o);
            o.rate = rate;
            o.seed = static_cast<uint64_t>(seed);
            writeSettings(scratch / "SorvaneSettings.dat");
            bySong[fi][si].add(runOne(songs[si].string(), o, filterRuns[fi].folders));
            fs::remove(scratch / "SorvaneSettings.dat");
          }
          all[fi].add(bySong[fi][si]);
        }
      }
      if (perSong) {
        for (size_t si = 0; si < songs.size(); ++si) {
          std::printf("  %-20s %4.0f", songs[si].stem().string().substr(0, 20).c_str(), rate);
          for (size_t fi = 0; fi < filterRuns.size(); ++fi) {
            std::printf(" | %-8s", "");
            printFigures(bySong[fi][si]);
            std::printf(" %-4s", goalsMet(bySong[fi][si], c.nystagmus) ? "ok" : "MISS");
          }
          std::printf("\n");
        }
      }
      std::printf("%-22s %4.0f", "ALL SONGS", rate);
      for (size_t fi = 0; fi < filterRuns.size(); ++fi) {
        std::printf(" | %-8s", "");
        printFigures(all[fi]);
        std::printf(" %-4s", goalsMet(all[fi], c.nystagmus) ? "ok" : "MISS");
      }
      std::printf("\n");
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  fs::remove_all(scratch);
  return 0;
}
