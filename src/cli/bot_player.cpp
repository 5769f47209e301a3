// The simulated player: where it looks (planFixations) and what the tracker
// reports of it (sampleGaze). See bot.h for the model and its defaults.

#include <algorithm>
#include <cmath>
#include <random>

#include "cli/bot.h"
#include "gaze/gaze_check.h"

namespace sorvane {
namespace {

// The guidance marks the next target this long before its note (the
// look-ahead of the play-with-rhythm guide); the player reacts to that.
constexpr double kLookAheadMs = 200.0;
// Samples the eyes stay on a target at least, so the tracker's fixation
// filter (two samples by default) sees them before they move on.
constexpr int kMinFixationSamples = 3;
// A saccade that lands short is corrected this long after landing, by a
// small saccade of kCorrectionSaccadeMs.
constexpr double kCorrectionMs = 130.0;
constexpr double kCorrectionSaccadeMs = 15.0;
// A glissade: a wobble along the saccade that dies away within a few tens of ms.
constexpr double kGlissadeDecayMs = 10.0;
constexpr double kGlissadePeriodMs = 25.0;
// Student's t with 3 degrees of freedom has quartiles at 0.765; the
// Gaussian's are at 0.674: scaled so both have the same interquartile range.
constexpr double kHeavyTailScale = 0.674 / 0.765;
constexpr double kPiRad = 3.14159265358979323846;
// The memory game's feedback follows a gesture by half a quarter, checked
// once a frame (30 per second).
constexpr double kFrameMs = 1000.0 / 30.0;

class Planner {
 public:
  Planner(const NoteLayout& layout, const BotOptions& o) : layout_(layout), o_(o) {
    const LayoutGeometry& g = layout.geometry();
    // Before the run the player rests outside the ring: on the right, or
    // where the memory game is watched from.
    const Point start = o.mode == BotMode::Memory ? watchPoint() : Point{0.95f * g.width, 0.5f * g.height};
    plan_.push_back(Fixation{0.0, 0.0, start, kRestKey});
  }

  // Outside the ring, up to the right, where no button lies: the memory game's
  // demonstrations and feedback are watched from here, since the song
  // controls of that mode stand by the rest areas at the sides.
  Point watchPoint() const {
    const LayoutGeometry& g = layout_.geometry();
    return Point{0.75f * g.width, 0.03f * g.height};
  }
  double watch(double arriveMs) {
    const double at = lookAt(arriveMs, kRestKey);
    plan_.back().point = watchPoint();
    return at;
  }
  // Rests on "Stop/Play" (top left, outside the ring): the memory game waits
  // for it before each demonstration after the first.
  double pressStopPlay(double arriveMs) {
    const LayoutGeometry& g = layout_.geometry();
    const double at = lookAt(arriveMs, kRestKey);
    plan_.back().point = Point{0.07f * g.width, 0.11f * g.height};
    return at;
  }

  // Looks at `keyIndex` with the eyes arriving at `arriveMs`, or as soon as
  // the previous fixation has lasted its minimum. Returns the arrival.
  double lookAt(double arriveMs, int keyIndex) {
    const Fixation& prev = plan_.back();
    const double earliest = prev.startMs + kMinFixationSamples * 1000.0 / o_.rate + o_.saccadeMs;
    Fixation f;
    f.startMs = std::max(arriveMs, earliest);
    f.keyIndex = keyIndex;
    f.point = targetPoint(keyIndex, prev.point);
    plan_.back().endMs = f.startMs - o_.saccadeMs;
    plan_.push_back(f);
    return f.startMs;
  }
  double reactionMs() const { return o_.latencyMs + o_.saccadeMs; }
  // A point that is no key (a gaze check's target).
  void lookAtPoint(double arriveMs, Point point) {
    lookAt(arriveMs, kRestKey);
    plan_.back().point = point;
  }

  std::vector<Fixation> finish(double holdMs) {
    plan_.back().endMs = plan_.back().startMs + holdMs;
    return std::move(plan_);
  }

 private:
  // Rests are looked at on the side of the previous target, as the guide
  // draws them.
  Point targetPoint(int keyIndex, Point previous) const {
    if (keyIndex != kRestKey) return layout_.keyPoint(keyIndex);
    const LayoutGeometry& g = layout_.geometry();
    return Point{previous.x < g.width / 2 ? 0.05f * g.width : 0.95f * g.width, 0.5f * g.height};
  }

  const NoteLayout& layout_;
  const BotOptions& o_;
  std::vector<Fixation> plan_;
};

double msPerQuarter(const BotSong& song) { return 60000.0 / song.tempo; }

// Each note is cued by the look-ahead (never before the previous note
// starts) and looked at after the reaction time.
void planRhythm(const BotSong& song, Planner& p, const BotOptions& o) {
  const double t0 = o.startMs + song.countDown * msPerQuarter(song);
  double previousOnset = -1e300;
  for (const ExerciseNote& n : song.melody) {
    const double onset = t0 + song.msAt(n.start);
    const double cue = std::max(onset - kLookAheadMs, previousOnset);
    p.lookAt(cue + p.reactionMs(), n.keyIndex);
    previousOnset = onset;
  }
  if (!song.melody.empty()) {
    const ExerciseNote& last = song.melody.back();
    p.lookAt(t0 + song.msAt(last.start + last.duration) + p.reactionMs(), kRestKey);
  }
}

// One target per pace, in order; the song waits for the player.
void planPractice(const BotSong& song, Planner& p, const BotOptions& o) {
  double t = o.startMs + p.reactionMs();
  for (const ExerciseNote& n : song.melody) {
    p.lookAt(t, n.keyIndex);
    t += o.paceMs;
  }
  p.lookAt(t, kRestKey);
}

// Watches each demonstration from the rest area (gaze playing is off then),
// and repeats the sequence one entry per quarter: the game's feedback needs
// half a quarter after each gesture before the next one counts. After a
// sequence is repeated the game waits for "Stop/Play": the player dwells on
// it and watches the next demonstration. The timing of the game's turns is
// approximated from its rules, not observed.
void planMemory(const BotSong& song, Planner& p, const BotOptions& o) {
  const int n = static_cast<int>(song.melody.size());
  if (n == 0) return;
  const double q = msPerQuarter(song);
  // The note sounds when its dwell button fires: the fixation filter's
  // samples, then the dwell time (a little more, for the frame it fires in).
  const double gestureDelay = 2 * 1000.0 / o.rate + o.dwellMs + 2 * kFrameMs;
  int span = std::min(n, std::max(o.notesPerStep + 1, 2));
  double demoStart = o.startMs;
  for (;;) {
    double t = demoStart + span * q + 0.25 * q + p.reactionMs();
    double lastArrival = t;
    for (int j = 0; j < span; ++j) {
      const int key = song.melody[j].keyIndex;
      if (key == kRestKey || (j == 0 && key == kCentreKey)) continue;  // the game skips these
      lastArrival = p.lookAt(t, key);
      t = lastArrival + std::max(q, gestureDelay + 0.5 * q);
    }
    const double feedback = lastArrival + gestureDelay + 0.5 * q + kFrameMs;
    if (span >= n) {
      p.watch(feedback + p.reactionMs());
      break;
    }
    span = std::min(n, span + std::max(o.notesPerStep, 1));
    // The button fires like a note button: the fixation filter's samples,
    // the dwell time and the frame it fires in.
    demoStart = p.pressStopPlay(feedback + p.reactionMs()) + gestureDelay;
    p.watch(demoStart + p.reactionMs());
  }
}

// The gaze check: each target from when it appears, after the reaction time.
void planGazeCheck(Planner& p, const BotOptions& o) {
  for (int i = 0; i < kGazeCheckTargets; ++i) {
    const GazeCheckPoint f = gazeCheckTargets()[static_cast<size_t>(i)];
    p.lookAtPoint(o.startMs + i * kGazeCheckTargetMs + p.reactionMs(),
                  Point{f.x * static_cast<float>(o.width), f.y * static_cast<float>(o.height)});
  }
  p.lookAt(o.startMs + kGazeCheckTargets * kGazeCheckTargetMs + p.reactionMs(), kRestKey);
}

// Uniform in [0, 1) and standard normal from the generator's raw output, so
// the script is the same with every standard library.
double uniform01(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

double normal(std::mt19937_64& rng) {
  // Box-Muller; 1 - u keeps the logarithm finite.
  const double u1 = 1.0 - uniform01(rng);
  const double u2 = uniform01(rng);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}

struct Pose {
  double x = 0, y = 0;
};

// The fixation's steady part: target, offset and drift, without jitter.
struct FixationNoise {
  double offsetX = 0, offsetY = 0, driftX = 0, driftY = 0;  // px, px per ms
  Pose at(const Fixation& f, double t) const {
    const double dt = std::clamp(t, f.startMs, std::max(f.startMs, f.endMs)) - f.startMs;
    return Pose{f.point.x + offsetX + driftX * dt, f.point.y + offsetY + driftY * dt};
  }
};

FixationNoise drawNoise(std::mt19937_64& rng, const BotOptions& o) {
  FixationNoise n;
  n.offsetX = normal(rng) * o.fixationOffsetPx();
  n.offsetY = normal(rng) * o.fixationOffsetPx();
  const double angle = uniform01(rng) * 2.0 * 3.14159265358979323846;
  n.driftX = std::cos(angle) * o.driftPx / 1000.0;
  n.driftY = std::sin(angle) * o.driftPx / 1000.0;
  return n;
}

// Blink onsets at intervals drawn between half and one and a half times the
// mean, from a stream of their own so blinks do not shift the jitter. The
// tracker's bursts of lost samples use the same model with their own stream.
class Blinks {
 public:
  Blinks(double everyS, double ms, uint64_t seed) : everyS_(everyS), ms_(ms), rng_(seed) { advance(0.0); }
  bool inBlink(double t) {
    if (everyS_ <= 0.0 || ms_ <= 0.0) return false;
    while (t >= start_ + ms_) advance(start_);
    return t >= start_;
  }

 private:
  void advance(double from) { start_ = from + (0.5 + uniform01(rng_)) * everyS_ * 1000.0; }
  double everyS_, ms_;
  std::mt19937_64 rng_;
  double start_ = 0.0;
};

// What stays the same for the whole run: the direction of the calibration
// error and the phase of a nystagmus. From a stream of their own.
struct RunNoise {
  double edgeX = 0, edgeY = 0;  // unit direction of the accuracy offset
  double phase = 0;
  explicit RunNoise(const BotOptions& o) {
    std::mt19937_64 rng(o.seed ^ 0xC2B2AE3D27D4EB4Full);
    const double a = uniform01(rng) * 2.0 * kPiRad;
    edgeX = std::cos(a);
    edgeY = std::sin(a);
    phase = uniform01(rng) * 2.0 * kPiRad;
  }
  // The accuracy offset at a point: grows with the square of the distance
  // from the screen's centre, edgeOffsetPx at the corners.
  Pose edge(const BotOptions& o, Pose p) const {
    if (o.edgeOffsetPx <= 0.0) return p;
    const double cx = o.width / 2.0, cy = o.height / 2.0;
    const double r2 = ((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)) / (cx * cx + cy * cy);
    return Pose{p.x + edgeX * o.edgeOffsetPx * r2, p.y + edgeY * o.edgeOffsetPx * r2};
  }
};

// Where a saccade from `from` to `to` lands: short by the undershoot share.
Pose landing(const BotOptions& o, Pose from, Pose to) {
  return Pose{to.x - (to.x - from.x) * o.undershoot, to.y - (to.y - from.y) * o.undershoot};
}

// The eyes during fixation `f` that a saccade from `from` reached: the short
// landing with its glissade, then the corrective saccade to the target.
Pose onFixation(const BotOptions& o, const Fixation& f, Pose from, Pose target, double t) {
  if (o.undershoot <= 0.0 && o.glissadePx <= 0.0) return target;
  const double since = t - f.startMs;
  const Pose land = landing(o, from, target);
  Pose p = target;
  if (since < kCorrectionMs) {
    p = land;
  } else if (since < kCorrectionMs + kCorrectionSaccadeMs) {
    const double u = (since - kCorrectionMs) / kCorrectionSaccadeMs;
    p = Pose{land.x + (target.x - land.x) * u, land.y + (target.y - land.y) * u};
  }
  const double len = std::hypot(target.x - from.x, target.y - from.y);
  if (o.glissadePx > 0.0 && len > 0.0 && since >= 0.0) {
    const double g = o.glissadePx * std::exp(-since / kGlissadeDecayMs) * std::sin(2.0 * kPiRad * since / kGlissadePeriodMs);
    p.x += g * (target.x - from.x) / len;
    p.y += g * (target.y - from.y) / len;
  }
  return p;
}

// One jitter value (px) per axis from the jitter stream; heavy tails divide
// by a chi variable from a stream of their own, so the Gaussian draws stay
// the same.
double jitter(std::mt19937_64& rng, const BotOptions& o, double chiScale) {
  const double z = normal(rng) * o.noisePx;
  return o.noiseTail == NoiseTail::Heavy ? z * kHeavyTailScale * chiScale : z;
}

}  // namespace

double BotSong::msAt(double quarters) const {
  const double scale = referenceTempo / tempo;  // the beat times are at the reference tempo
  if (beatTimes.size() < 2 || quarters < 0.0) return quarters * 60000.0 / tempo;
  const double last = static_cast<double>(beatTimes.size() - 1);
  if (quarters >= last) {
    return (beatTimes.back() * 1000.0 + (quarters - last) * 60000.0 / referenceTempo) * scale;
  }
  const size_t i = static_cast<size_t>(quarters);
  const double f = quarters - static_cast<double>(i);
  return (beatTimes[i] + f * (beatTimes[i + 1] - beatTimes[i])) * 1000.0 * scale;
}

std::vector<Fixation> planFixations(const BotSong& song, const NoteLayout& layout, const BotOptions& o) {
  Planner p(layout, o);
  switch (o.mode) {
    case BotMode::Rhythm: planRhythm(song, p, o); break;
    case BotMode::Practice: planPractice(song, p, o); break;
    case BotMode::Memory: planMemory(song, p, o); break;
    case BotMode::GazeCheck: planGazeCheck(p, o); break;
  }
  return p.finish(1000.0);
}

std::vector<GazeSample> sampleGaze(const std::vector<Fixation>& plan, const BotOptions& o) {
  std::vector<GazeSample> samples;
  if (plan.empty()) return samples;
  std::mt19937_64 rng(o.seed);
  std::mt19937_64 tailRng(o.seed ^ 0x165667B19E3779F9ull);
  Blinks blinks(o.blinkEveryS, o.blinkMs, o.seed ^ 0x9E3779B97F4A7C15ull);
  Blinks losses(o.lossEveryS, o.lossMs, o.seed ^ 0x85EBCA77C2B2AE63ull);
  const RunNoise run(o);
  std::vector<FixationNoise> noise;
  noise.push_back(drawNoise(rng, o));
  auto noiseOf = [&](size_t j) -> const FixationNoise& {
    while (noise.size() <= j) noise.push_back(drawNoise(rng, o));
    return noise[j];
  };
  // Where the eyes are on fixation j at time t (after the saccade that reached it).
  auto eyesOn = [&](size_t j, double t) {
    const Pose target = noiseOf(j).at(plan[j], t);
    if (j == 0) return target;
    const Fixation& prev = plan[j - 1];
    const Pose from = noiseOf(j - 1).at(prev, prev.endMs);
    return onFixation(o, plan[j], from, target, t);
  };
  size_t i = 0;  // the fixation the eyes are on, or leaving
  const double period = 1000.0 / o.rate;
  const double end = plan.back().endMs;
  for (int64_t k = 0;; ++k) {
    const double t = static_cast<double>(k) * period;
    if (t > end) break;
    while (i + 1 < plan.size() && t >= plan[i + 1].startMs) {
      ++i;
      noiseOf(i);
    }
    Pose pose = eyesOn(i, t);
    if (i + 1 < plan.size() && t >= plan[i].endMs) {  // on the way: a straight path
      noiseOf(i + 1);
      const Pose target = noiseOf(i + 1).at(plan[i + 1], plan[i + 1].startMs);
      const Pose to = o.undershoot > 0.0 ? landing(o, pose, target) : target;
      const double u = o.saccadeMs > 0.0 ? (t - plan[i].endMs) / o.saccadeMs : 1.0;
      pose = Pose{pose.x + (to.x - pose.x) * u, pose.y + (to.y - pose.y) * u};
    }
    pose = run.edge(o, pose);
    if (o.nystagmusPx > 0.0) pose.x += o.nystagmusPx * std::sin(2.0 * kPiRad * o.nystagmusHz * t / 1000.0 + run.phase);
    // Jitter is drawn for every sample, so blinking changes no other sample.
    double chiScale = 1.0;
    if (o.noiseTail == NoiseTail::Heavy) {
      double chi2 = 0.0;
      for (int d = 0; d < 3; ++d) {
        const double z = normal(tailRng);
        chi2 += z * z;
      }
      chiScale = 1.0 / std::sqrt(std::max(chi2, 1e-12) / 3.0);
    }
    const double jx = jitter(rng, o, chiScale), jy = jitter(rng, o, chiScale);
    GazeSample s;
    s.tMs = static_cast<int64_t>(std::llround(t + o.trackerLatencyMs));
    const bool lost = losses.inBlink(t);
    if (blinks.inBlink(t) || lost) {
      if (o.blinkSamples == BlinkSamples::None) continue;
      s.blink = true;
      samples.push_back(s);
      continue;
    }
    // Kept on the window; exactly 0 would read as a blink.
    s.x = static_cast<float>(std::clamp(pose.x + jx, 1.0, static_cast<double>(o.width - 1)));
    s.y = static_cast<float>(std::clamp(pose.y + jy, 1.0, static_cast<double>(o.height - 1)));
    samples.push_back(s);
  }
  return samples;
}

void writeScript(const std::vector<GazeSample>& samples, std::ostream& out) {
  for (const GazeSample& s : samples) {
    out << s.tMs << ",gaze," << std::lround(s.x) << ',' << std::lround(s.y) << '\n';
  }
}

}  // namespace sorvane
