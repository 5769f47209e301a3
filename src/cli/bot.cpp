/*
 * Generates a simulated player's noisy gaze track as a play script. Arguments become BotOptions:
 * range-checked numbers come from one table, and the other options are parsed by name. Except for
 * the gaze check, which needs only screen geometry, an exercise is loaded into a NoteLayout and a
 * BotSong laid out as the program would show it. planFixations then sampleGaze produce the
 * samples, and writeScript writes them. runBot returns 2 for bad arguments, 1 for load or write
 * failures and 0 otherwise.
 */
#include "cli/bot.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "cli/arg_numbers.h"
#include "platform/clock.h"
#include "songs/exercise_keyboard.h"
#include "songs/exercise_loader.h"

namespace sorvane {
namespace {

// Printed to err after an argument error and to out for --help.
void usage(std::ostream& out) {
  out << "usage: sorvane bot --exercise FILE --mode rhythm|practice|memory --out SCRIPT.csv\n"
         "       sorvane bot --mode gaze-check --out SCRIPT.csv (the five targets of the gaze check)\n"
         "                   [--rate 60] [--noise-px 20] [--offset-px N] [--drift-px 0]\n"
         "                   [--saccade-ms 40] [--latency-ms 150]\n"
         "                   [--blink-every-s 4] [--blink-ms 150] [--blink-samples none|zeros]\n"
         "                   [--noise-tail gaussian|heavy] [--edge-offset-px 0]\n"
         "                   [--loss-every-s 0] [--loss-ms 200] [--undershoot 0] [--glissade-px 0]\n"
         "                   [--tracker-latency-ms 0] [--nystagmus-px 0] [--nystagmus-hz 4]\n"
         "                   [--pace-ms 1000] [--notes-per-step 2] [--dwell-ms 1000]\n"
         "                   [--start-ms 0]\n"
         "                   [--size 1366x768] [--seed 1]\n"
         "Writes the gaze samples of a simulated player on a noisy eye tracker as a script\n"
         "for sorvane play. --offset-px defaults to --noise-px; --blink-every-s 0 turns\n"
         "blinks off. The run starts at --start-ms (rhythm mode: with the count-down).\n";
}

// A number option: its range, and where it goes.
struct NumberOption {
  // Inclusive bounds checked in parseOption, and the setter that stores the value.
  double low, high;
  std::function<void(BotOptions*, double)> set;
};

// Built once on first use; options are found by exact spelling, so "--rate=60" does not match.
const std::map<std::string, NumberOption>& numberOptions() {
  static const std::map<std::string, NumberOption> table = {
      {"--rate", {1, 2000, [](BotOptions* o, double v) { o->rate = v; }}},
      {"--noise-px", {0, 1000, [](BotOptions* o, double v) { o->noisePx = v; }}},
      {"--offset-px", {0, 1000, [](BotOptions* o, double v) { o->offsetPx = v; }}},
      {"--drift-px", {0, 1000, [](BotOptions* o, double v) { o->driftPx = v; }}},
      {"--saccade-ms", {0, 1000, [](BotOptions* o, double v) { o->saccadeMs = v; }}},
      {"--latency-ms", {0, 5000, [](BotOptions* o, double v) { o->latencyMs = v; }}},
      {"--blink-every-s", {0, 3600, [](BotOptions* o, double v) { o->blinkEveryS = v; }}},
      {"--blink-ms", {0, 5000, [](BotOptions* o, double v) { o->blinkMs = v; }}},
      {"--edge-offset-px", {0, 1000, [](BotOptions* o, double v) { o->edgeOffsetPx = v; }}},
      {"--loss-every-s", {0, 3600, [](BotOptions* o, double v) { o->lossEveryS = v; }}},
      {"--loss-ms", {0, 5000, [](BotOptions* o, double v) { o->lossMs = v; }}},
      {"--undershoot", {0, 0.5, [](BotOptions* o, double v) { o->undershoot = v; }}},
      {"--glissade-px", {0, 200, [](BotOptions* o, double v) { o->glissadePx = v; }}},
      {"--tracker-latency-ms", {0, 1000, [](BotOptions* o, double v) { o->trackerLatencyMs = v; }}},
      {"--nystagmus-px", {0, 500, [](BotOptions* o, double v) { o->nystagmusPx = v; }}},
      {"--nystagmus-hz", {0.5, 20, [](BotOptions* o, double v) { o->nystagmusHz = v; }}},
      {"--pace-ms", {50, 60000, [](BotOptions* o, double v) { o->paceMs = v; }}},
      {"--dwell-ms", {100, 10000, [](BotOptions* o, double v) { o->dwellMs = v; }}},
      {"--start-ms", {0, 3.6e6, [](BotOptions* o, double v) { o->startMs = v; }}},
  };
  return table;
}

// Lowercase 'x' only, so "1366X768" fails. Each side must be 100 to 16384.
bool parseSize(const std::string& s, int* w, int* h) {
  const size_t x = s.find('x');
  return x != std::string::npos && parseInt(s.substr(0, x), *w) && parseInt(s.substr(x + 1), *h) &&
         *w >= 100 && *h >= 100 && *w <= 16384 && *h <= 16384;
}

bool parseMode(const std::string& s, BotMode* m) {
  if (s == "rhythm") *m = BotMode::Rhythm;
  else if (s == "practice") *m = BotMode::Practice;
  else if (s == "memory") *m = BotMode::Memory;
  else if (s == "gaze-check") *m = BotMode::GazeCheck;
  else return false;
  return true;
}

// One option with its value; false with `error` set.
bool parseOption(const std::string& a, const std::string& v, BotOptions* o, std::string* error) {
  auto number = numberOptions().find(a);
  if (number != numberOptions().end()) {
    double d = 0;
    if (!parseDouble(v, d) || d < number->second.low || d > number->second.high) {
      // Bounds print with default stream formatting, so --start-ms reads "from 0 to 3.6e+06".
      auto text = [](double x) {
        std::ostringstream t;
        t << x;
        return t.str();
      };
      *error = a + " takes a number from " + text(number->second.low) + " to " + text(number->second.high) +
               ", not \"" + v + "\"";
      return false;
    }
    number->second.set(o, d);
    return true;
  }
  // Names not in the number table land here; any unmatched name is an unknown argument.
  bool ok = true;
  if (a == "--exercise") o->exercise = v;
  else if (a == "--out") o->out = v;
  else if (a == "--mode") ok = parseMode(v, &o->mode);
  else if (a == "--size") ok = parseSize(v, &o->width, &o->height);
  else if (a == "--seed") ok = parseInt(v, o->seed);
  else if (a == "--notes-per-step") ok = parseInt(v, o->notesPerStep) && o->notesPerStep >= 1 && o->notesPerStep <= 15;
  else if (a == "--noise-tail") {
    // An unrecognised value still writes Gaussian, but ok is false, so parsing stops anyway.
    ok = v == "gaussian" || v == "heavy";
    o->noiseTail = v == "heavy" ? NoiseTail::Heavy : NoiseTail::Gaussian;
  } else if (a == "--blink-samples") {
    ok = v == "none" || v == "zeros";
    o->blinkSamples = v == "zeros" ? BlinkSamples::Zeros : BlinkSamples::None;
  } else {
    *error = "unknown argument \"" + a + "\"";
    return false;
  }
  // Every non-number failure gets this one message, with no range given.
  if (!ok) *error = "bad value \"" + v + "\" for " + a;
  return ok;
}

BotSong songOf(const Exercise& ex, const ExerciseSettings& set) {
  BotSong song;
  song.melody = ex.melody;
  // A tempo of 0 or less falls back to 80, and the reference tempo falls back to the tempo used.
  song.tempo = set.tempoFloat > 0.0f ? set.tempoFloat : 80.0;
  song.referenceTempo = set.referenceTempo > 0.0f ? set.referenceTempo : song.tempo;
  song.beatTimes = set.beatTimes;
  song.countDown = ex.countDown;
  return song;
}

}  // namespace

bool parseBotArgs(const std::vector<std::string>& args, BotOptions* o, bool* help, std::string* error) {
  *help = false;
  bool modeGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      *help = true;
      return true;
    }
    // Every other argument takes the next one as its value. A trailing "--x" is reported as
    // needing a value, and a trailing bare word as unknown.
    if (i + 1 >= args.size()) {
      *error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument \"" + a + "\"";
      return false;
    }
    if (!parseOption(a, args[++i], o, error)) return false;
    // Mode must be given explicitly even though BotOptions carries a default.
    modeGiven |= a == "--mode";
  }
  // The gaze check alone may run without an exercise.
  if ((o->exercise.empty() && o->mode != BotMode::GazeCheck) || o->out.empty() || !modeGiven) {
    *error = "--exercise, --mode and --out are required";
    return false;
  }
  return true;
}

void layoutForExercise(const ExerciseKeyboard& k, int width, int height, NoteLayout* layout) {
  // As the program shows a loaded exercise (AppPlay::showExercise): the
  // semitone keys are on whenever the exercise marks one, which shrinks the ring.
  layout->freePlay = false;
  layout->layouts = k.layouts;
  layout->currentLayout = 0;
  layout->exerciseChords = k.chords;
  layout->chordSet.clear();
  layout->chordScale = k.chordScale;
  layout->params.transpose = k.transpose;
  layout->params.semitonesOn = k.semitonesOn;
  // The exercise's key count when positive, otherwise the offsets of its first layout, otherwise
  // 1.
  layout->setKeyCount(k.keyCount > 0 ? k.keyCount
                                     : (k.layouts.empty() ? 1 : static_cast<int>(k.layouts.front().offsets.size())));
  layout->setRotated(k.rotated);
  layout->keyUsed = k.keyUsed;
  // Pads to keyCount+1 entries, new ones true (used), and trims longer lists.
  layout->keyUsed.resize(static_cast<size_t>(layout->keyCount()) + 1, true);
  layout->semitoneMark = k.semitoneMark;
  layout->semitoneMark.resize(static_cast<size_t>(layout->keyCount()) + 1, 0);
  // Geometry is computed last because it depends on the key count, rotation and semitone setting
  // above.
  layout->computeGeometry(width, height);
}

bool loadBotExercise(const BotOptions& o, BotSong* botSong, NoteLayout* layout, std::vector<std::string>* messages) {
  Exercise ex;
  ExerciseSettings settings;
  MidiSong song;
  ExerciseParameters params;
  // A recording environment and a manual clock let the loader run without devices or real time.
  RecordingExerciseEnvironment env;
  ManualClock clock;
  ExerciseLoader loader(ex, settings, song, params, env, clock);
  const ExerciseLoader::Result result = loader.load(o.exercise);
  *messages = loader.messages();
  // Fails when the exercise is not loaded, has no melody or has no layouts.
  if (result != ExerciseLoader::Result::Loaded || ex.melody.empty() || ex.layouts.empty()) {
    messages->push_back("sorvane bot: " + o.exercise + ": no melody to play");
    return false;
  }
  layoutForExercise(exerciseKeyboard(ex, settings, params), o.width, o.height, layout);
  *botSong = songOf(ex, settings);
  return true;
}

int runBot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  BotOptions o;
  bool help = false;
  std::string error;
  if (!parseBotArgs(args, &o, &help, &error)) {
    err << "sorvane bot: " << error << "\n";
    usage(err);
    return 2;
  }
  if (help) {
    usage(out);
    return 0;
  }

  BotSong botSong;
  NoteLayout layout;
  std::vector<std::string> messages;
  if (o.mode == BotMode::GazeCheck) {
    // The gaze check uses the layout's default geometry for the window size, and botSong stays
    // empty.
    layout.computeGeometry(o.width, o.height);
  } else {
    const bool loaded = loadBotExercise(o, &botSong, &layout, &messages);
    for (const std::string& m : messages) err << m << "\n";
    if (!loaded) return 1;
  }
  const std::vector<GazeSample> samples = sampleGaze(planFixations(botSong, layout, o), o);

  std::ofstream file(o.out, std::ios::binary | std::ios::trunc);
  if (file) writeScript(samples, file);
  // A file that could not be opened, or whose write or flush failed, both return 1.
  if (!file || !file.flush()) {
    err << "sorvane bot: " << o.out << ": cannot be written\n";
    return 1;
  }
  // The duration is the last sample's time, or 0 when no samples were produced.
  out << "sorvane bot: " << samples.size() << " gaze samples, " << botSong.melody.size() << " melody entries, "
      << (samples.empty() ? 0 : samples.back().tMs) << " ms, written to " << o.out << "\n";
  return 0;
}

}  // namespace sorvane
