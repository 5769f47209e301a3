#pragma once
// `sorvane bot`: a simulated player on a noisy eye tracker. It reads an
// exercise, follows the guidance of a practice mode as a person would, and
// writes the gaze samples a tracker would deliver as a script for
// `sorvane play` (lines "t_ms,gaze,x,y", window pixels, origin top left).
//
//   sorvane bot --exercise FILE --mode rhythm|practice|memory --out SCRIPT.csv
//   sorvane bot --mode gaze-check --out SCRIPT.csv [the noise options]
//               [--rate 60] [--noise-px 20] [--offset-px N] [--drift-px 0]
//               [--saccade-ms 40] [--latency-ms 150]
//               [--blink-every-s 4] [--blink-ms 150] [--blink-samples none|zeros]
//               [--noise-tail gaussian|heavy] [--edge-offset-px 0]
//               [--loss-every-s 0] [--loss-ms 200] [--undershoot 0] [--glissade-px 0]
//               [--tracker-latency-ms 0] [--nystagmus-px 0] [--nystagmus-hz 4]
//               [--pace-ms 1000] [--notes-per-step 2] [--dwell-ms 1000] [--start-ms 0]
//               [--size 1366x768] [--seed 1]
//
// The noise model and what its defaults stand for are in docs/bot.md and in
// the comment above BotOptions. The same options and seed give the same
// script byte for byte (std::mt19937_64 and our own normal transform; the
// standard distributions differ between library versions).
//
// The work is split so tests can check each stage: planFixations (where the
// player looks and when), sampleGaze (what the tracker reports), and
// writeScript.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "instrument/note_layout.h"
#include "songs/exercise_data.h"
#include "songs/exercise_keyboard.h"

namespace sorvane {

// GazeCheck: the five targets of the gaze check, two seconds each (no exercise).
enum class BotMode { Rhythm, Practice, Memory, GazeCheck };
enum class BlinkSamples { None, Zeros };

// The simulated player and tracker. Defaults stand for a consumer tracker at
// 60 Hz seen from 65 cm on a 1366 x 768 laptop screen, where one degree of
// visual angle is about 45 px:
//   noisePx    per-axis standard deviation of the sample-to-sample jitter
//              (precision): 20 px, about 0.45 degrees, the figure of a tracker
//              with the head moving, calibration drift or glasses (a still
//              head gives about 10 px)
//   offsetPx   per-axis standard deviation of a steady offset drawn for each
//              fixation (accuracy, which changes across the screen): the same
//              as noisePx unless given; 20 px gives a mean offset of about
//              25 px (0.55 degrees)
//   driftPx    slow drift during a fixation, pixels per second in a direction
//              drawn per fixation: 0 (calibration drift is slower than a song)
//   saccadeMs  duration of a jump between keys: 40 ms (20 to 60 ms measured)
//   latencyMs  reaction to a visual cue before the eyes move: 150 ms (150 to
//              250 ms measured; a player who knows the song is at the fast end)
//   blinks     every blinkEveryS seconds (each interval drawn between half and
//              one and a half times it), blinkMs long: 4 s and 150 ms (15 to 20
//              blinks a minute, 100 to 400 ms each); the tracker sends no
//              samples, or zero coordinates, during a blink
// Further models, off by default (docs/bot.md has the figures behind them):
//   noiseTail      heavy: the jitter is Student's t with 3 degrees of freedom,
//                  scaled to the same interquartile range as the Gaussian
//                  (wild samples now and then, as trackers give)
//   edgeOffsetPx   an accuracy offset that grows with the square of the
//                  distance from the screen's centre, reaching this at the
//                  corners, in a direction drawn once per run (calibration)
//   lossEveryS     bursts of lost samples (the tracker loses the eyes) at
//                  intervals like the blinks', lossMs long
//   undershoot     saccades land short by this share of their length, with a
//                  glissade of glissadePx, and a corrective saccade follows
//                  after kCorrectionMs
//   trackerLatencyMs  every sample arrives this much after the eyes were there
//   nystagmusPx, nystagmusHz  a pendular oscillation of the eyes, horizontal,
//                  of this amplitude and frequency, throughout
enum class NoiseTail { Gaussian, Heavy };

struct BotOptions {
  std::string exercise;
  std::string out;
  BotMode mode = BotMode::Rhythm;
  double rate = 60.0;  // samples per second
  double noisePx = 20.0;
  double offsetPx = -1.0;  // < 0: the same as noisePx
  double driftPx = 0.0;
  double saccadeMs = 40.0;
  double latencyMs = 150.0;
  double blinkEveryS = 4.0;  // 0: no blinks
  double blinkMs = 150.0;
  BlinkSamples blinkSamples = BlinkSamples::None;
  NoiseTail noiseTail = NoiseTail::Gaussian;
  double edgeOffsetPx = 0.0;
  double lossEveryS = 0.0;  // 0: no bursts
  double lossMs = 200.0;
  double undershoot = 0.0;  // share of the saccade's length
  double glissadePx = 0.0;
  double trackerLatencyMs = 0.0;
  double nystagmusPx = 0.0;
  double nystagmusHz = 4.0;
  double paceMs = 1000.0;  // practice mode: one target per pace
  // Memory mode plays through the note dwell buttons: each key is held
  // this long past the program's dwell time (1 s by default).
  double dwellMs = 1000.0;
  int notesPerStep = 2;    // memory mode: the span grows by this much (the program's default)
  double startMs = 0.0;    // script time at which the run starts
  int width = 1366, height = 768;
  uint64_t seed = 1;

  double fixationOffsetPx() const { return offsetPx < 0.0 ? noisePx : offsetPx; }
};

// Parses the arguments after "bot"; false with `error` set on a bad one.
// `help` is set for --help.
bool parseBotArgs(const std::vector<std::string>& args, BotOptions* o, bool* help, std::string* error);

// What the player needs of a loaded exercise.
struct BotSong {
  std::vector<ExerciseNote> melody;
  double tempo = 80.0;       // quarters per minute at which the run plays
  double referenceTempo = 80.0;
  std::vector<double> beatTimes;  // seconds at each whole quarter, at the reference tempo
  int countDown = 4;         // quarters before position 0 (rhythm mode)

  // Milliseconds from position 0 to `quarters`, at the playing tempo.
  double msAt(double quarters) const;
};

// One look at a target: the eyes arrive at `startMs` (the saccade toward it
// fills the saccadeMs before) and stay until `endMs`.
struct Fixation {
  double startMs = 0.0;
  double endMs = 0.0;
  Point point;               // the target's centre, window pixels
  int keyIndex = kRestKey;   // the target's key index
};

// Where the player looks, in time order, for the mode. The layout must have
// its geometry computed for the window. The first fixation rests outside the
// ring from time 0; the last one rests there after the song.
std::vector<Fixation> planFixations(const BotSong& song, const NoteLayout& layout, const BotOptions& o);

struct GazeSample {
  int64_t tMs = 0;
  float x = 0.0f, y = 0.0f;  // (0, 0) for a blink's zero sample
  bool blink = false;
};

// The samples the tracker reports at its rate for the planned fixations.
std::vector<GazeSample> sampleGaze(const std::vector<Fixation>& plan, const BotOptions& o);

// Writes the samples as `sorvane play` script lines.
void writeScript(const std::vector<GazeSample>& samples, std::ostream& out);

// Builds the keyboard the program shows for a loaded exercise (its key
// count, semitone keys whenever it marks one, its rotation), with the
// geometry for the window: the player aims at the centres the program draws.
void layoutForExercise(const ExerciseKeyboard& keyboard, int width, int height, NoteLayout* layout);

// Loads `o.exercise` as the program does and builds what the player needs:
// the song's timing and its keyboard for the window. False, with the
// loader's messages and the reason in `messages`, when there is no melody.
bool loadBotExercise(const BotOptions& o, BotSong* song, NoteLayout* layout, std::vector<std::string>* messages);

// Exit status: 0 script written, 1 the exercise or the script file failed,
// 2 usage error.
int runBot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sorvane
