/*
 * Measures a recorded gaze check and turns the result into words and a small text file.
 * analyseGazeCheck estimates the tracker's sample interval once and cuts the samples into one
 * window per target, starting after the settle time. It lets measureTarget fill in each target's
 * offset, precision and oscillation, and the medians over the measured targets become the overall
 * GazePrecision. describeGazeCheck puts the result into words, and gazeCheckFileText writes those
 * words as '#' comments above "key value" figures. parseGazeCheckFile reads back only the rate,
 * noise, spread, oscillation and valid keys; save and load join the folder string and the file
 * name directly, so the folder must end with its separator.
 */
#include "gaze/gaze_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/file_write.h"

namespace sorvane {
namespace {

// As the filter measures the noise: second differences, whose median
// absolute value is 1.652 standard deviations of Gaussian noise.
constexpr float kSecondDiffMedianPerSigma = 1.652f;
constexpr float kShortMeanMs = 40.0f;  // short means keep a slow swing and drop the noise
// A target whose window has fewer valid samples than this stays unmeasured, and the whole result
// becomes invalid.
constexpr int kMinSamplesPerTarget = 5;

// Takes the vector by value because nth_element reorders it. For an even count it returns the
// upper of the two middle values ({1, 2, 3, 4} gives 3), and for an empty vector it returns 0.
float medianOf(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  auto mid = v.begin() + static_cast<long>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

bool lost(const GazeCheckSample& s) {
  return !std::isfinite(s.x) || !std::isfinite(s.y) || (s.x == 0.0f && s.y == 0.0f);
}

// The interval between samples in ms: the mean of those that are no gap
// (whole milliseconds alternate, 16 and 17 at 60 Hz, so not the median).
float sampleInterval(const std::vector<GazeCheckSample>& samples) {
  std::vector<float> dts;
  for (size_t i = 1; i < samples.size(); ++i) {
    const int64_t dt = samples[i].tMs - samples[i - 1].tMs;
    // Intervals of 0 (duplicate stamps) and intervals over 200 ms (gaps) are left out before the
    // median is taken.
    if (dt > 0 && dt <= 200) dts.push_back(static_cast<float>(dt));
  }
  if (dts.empty()) return 0.0f;
  const float median = medianOf(dts);
  double sum = 0.0;
  int n = 0;
  for (float dt : dts) {
    // Drops long intervals that passed the 200 ms cut. With 16, 17, 16, 17 and 50, the median is
    // 17, so 50 > 25.5 is skipped and the result is 16.5 ms. The median itself always passes, so n
    // is at least 1.
    if (dt > 1.5f * median) continue;
    sum += dt;
    ++n;
  }
  return static_cast<float>(sum / n);
}

// One target's samples (valid ones, in time order) measured.
void measureTarget(const std::vector<GazeCheckSample>& s, float interval, float screenHeight, GazeCheckTarget* t) {
  // Set before the size check so that describeGazeCheck can report a target with too few samples;
  // its offsets and precision then stay 0.
  t->samples = static_cast<int>(s.size());
  if (s.size() < static_cast<size_t>(kMinSamplesPerTarget)) return;
  double mx = 0.0, my = 0.0;
  for (const GazeCheckSample& p : s) {
    mx += p.x;
    my += p.y;
  }
  mx /= static_cast<double>(s.size());
  my /= static_cast<double>(s.size());
  // A positive offsetX means the gaze lands right of the target, and a positive offsetY means
  // below it, as offsetWords reads them.
  t->offsetX = static_cast<float>(mx) - t->target.x;
  t->offsetY = static_cast<float>(my) - t->target.y;

  // Second differences cancel a steady drift and leave the noise. At an interval of 16.5 ms the
  // gap limit truncates to 42 ms, so two normal 33 ms steps pass, while a triple spanning a
  // dropped sample is skipped.
  std::vector<float> d2;
  for (size_t i = 2; i < s.size(); ++i) {
    // Only runs without a gap: a lost sample in between would count as noise.
    if (s[i].tMs - s[i - 2].tMs > static_cast<int64_t>(2.5f * interval + 1.0f)) continue;
    d2.push_back(std::fabs(s[i].x - 2.0f * s[i - 1].x + s[i - 2].x));
    d2.push_back(std::fabs(s[i].y - 2.0f * s[i - 1].y + s[i - 2].y));
  }
  // A median absolute second difference of 3.3 px gives a precision of 2 px. With no usable
  // triples, medianOf returns 0.
  t->precisionPx = medianOf(d2) / kSecondDiffMedianPerSigma;

  // Short means of about 40 ms: white noise in them shrinks by sqrt(k), a
  // slow swing stays. Along the axis where they vary most.
  const int k = std::max(2, static_cast<int>(std::lround(kShortMeanMs / std::max(interval, 1.0f))));
  // k covers about 40 ms of samples and is never below 2: at 16.5 ms, 40 / 16.5 rounds to 2; at
  // 8.3 ms it rounds to 5. Fewer than 2k samples leaves the oscillation at 0.
  if (static_cast<int>(s.size()) < 2 * k) return;
  std::vector<float> sx, sy;
  for (size_t i = 0; i + static_cast<size_t>(k) <= s.size(); ++i) {
    float ax = 0.0f, ay = 0.0f;
    for (int j = 0; j < k; ++j) {
      ax += s[i + static_cast<size_t>(j)].x;
      ay += s[i + static_cast<size_t>(j)].y;
    }
    sx.push_back(ax / static_cast<float>(k) - static_cast<float>(mx));
    sy.push_back(ay / static_cast<float>(k) - static_cast<float>(my));
  }
  auto variance = [](const std::vector<float>& v) {
    double sum = 0.0;
    for (float x : v) sum += static_cast<double>(x) * x;
    return static_cast<float>(sum / static_cast<double>(v.size()));
  };
  const bool alongX = variance(sx) >= variance(sy);
  const std::vector<float>& slow = alongX ? sx : sy;
  // A mean of k noisy samples keeps precision² / k of noise variance, so that share is subtracted
  // to leave only the slow swing.
  const float slowVar = variance(slow) - t->precisionPx * t->precisionPx / static_cast<float>(k);
  // A sinusoid of amplitude A has variance A^2 / 2.
  const float amplitude = slowVar > 0.0f ? std::sqrt(2.0f * slowVar) : 0.0f;
  // The swing must exceed both 0.8 of the precision and 1.5 % of the window height (16.2 px at
  // 1080 px).
  if (amplitude <= std::max(0.8f * t->precisionPx, 0.015f * screenHeight)) return;
  // Its frequency: crossings of the mean, with some hysteresis.
  int crossings = 0, side = 0;
  for (float v : slow) {
    // Values within ±0.3 of the amplitude count as neither side, so noise near the mean never
    // makes a crossing.
    const int now = v > 0.3f * amplitude ? 1 : (v < -0.3f * amplitude ? -1 : 0);
    if (now != 0 && side != 0 && now != side) ++crossings;
    if (now != 0) side = now;
  }
  const float seconds = static_cast<float>(s.back().tMs - s.front().tMs) / 1000.0f;
  // Each full cycle gives two crossings, so 9 crossings over the 1.5 s window is 3 Hz.
  const float hz = seconds > 0.0f ? static_cast<float>(crossings) / 2.0f / seconds : 0.0f;
  // A slow drift is no oscillation: at least one full swing in the time measured.
  if (crossings < 2) return;
  t->oscillationPx = amplitude;
  t->oscillationHz = hz;
}

std::string fixed(double v, int decimals = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The names follow the order of gazeCheckTargets(); any index outside 0..4 gets the plain word
// "target".
const char* targetName(int i) {
  static const char* names[kGazeCheckTargets] = {"centre", "top left", "top right", "bottom right",
                                                 "bottom left"};
  return i >= 0 && i < kGazeCheckTargets ? names[i] : "target";
}

// The thresholds are shares of the height. At 1080 px, under 10.8 px is very steady, under 21.6 px
// is steady and under 37.8 px is somewhat unsteady.
std::string steadiness(float precision, float h) {
  if (precision < 0.01f * h) return "very steady";
  if (precision < 0.02f * h) return "steady";
  if (precision < 0.035f * h) return "somewhat unsteady";
  return "unsteady";
}

// Each axis is named only at 1 % of the height or more, and the verdict tests the full distance
// against 3 % and 6 %. At 1080 px, an offset of (30, -5) reads "30 px right", and 30.4 px is close
// enough.
std::string offsetWords(const GazeCheckTarget& t, float h) {
  const float d = t.offsetPx();
  std::string where;
  if (std::fabs(t.offsetX) >= 0.01f * h) where += fixed(std::fabs(t.offsetX)) + " px " + (t.offsetX > 0 ? "right" : "left");
  if (std::fabs(t.offsetY) >= 0.01f * h) {
    if (!where.empty()) where += " and ";
    where += fixed(std::fabs(t.offsetY)) + " px " + (t.offsetY > 0 ? "low" : "high");
  }
  if (where.empty()) return "the gaze lands on the target";
  std::string verdict = d < 0.03f * h ? "close enough" : d < 0.06f * h ? "a little off" : "off: calibrate again";
  return "the gaze lands " + where + " of the target (" + verdict + ")";
}

std::string lostWords(double percent) {
  const std::string p = fixed(percent) + " % of the samples lost";
  if (percent < 5.0) return p;
  if (percent < 20.0) return p + " (blinks, or the tracker loses the eyes now and then)";
  return p + " (many: check how the player sits in front of the tracker)";
}

std::string oscillationWords(float px, float hz) {
  if (px <= 0.0f) return "no oscillation";
  return "the eyes swing about " + fixed(px) + " px, " + fixed(hz, 1) +
         " times a second (as in nystagmus): the instrument averages the swing";
}

}  // namespace

float GazeCheckTarget::offsetPx() const { return std::hypot(offsetX, offsetY); }

// These are fractions, which analyseGazeCheck scales by the window size. The array is built once,
// on first use.
const std::array<GazeCheckPoint, kGazeCheckTargets>& gazeCheckTargets() {
  static const std::array<GazeCheckPoint, kGazeCheckTargets> targets = {
      {{0.5f, 0.5f}, {0.25f, 0.15f}, {0.75f, 0.15f}, {0.75f, 0.85f}, {0.25f, 0.85f}}};
  return targets;
}

GazeCheckResult analyseGazeCheck(const std::vector<GazeCheckSample>& samples, int64_t startMs, int width,
                                 int height) {
  GazeCheckResult r;
  r.width = width;
  r.height = height;
  const float h = static_cast<float>(height);
  const float interval = sampleInterval(samples);
  r.overall.rateHz = interval > 0.0f ? 1000.0f / interval : 0.0f;
  // An interval of 0 (no usable pair of samples) makes the result invalid from the start and
  // leaves every lost percentage at 0.
  bool allMeasured = interval > 0.0f;
  std::vector<float> noises, amplitudes, rates;
  for (int i = 0; i < kGazeCheckTargets; ++i) {
    GazeCheckTarget t;
    t.target = GazeCheckPoint{gazeCheckTargets()[static_cast<size_t>(i)].x * static_cast<float>(width),
                              gazeCheckTargets()[static_cast<size_t>(i)].y * static_cast<float>(height)};
    // The window is half-open and starts 500 ms after the target appears. For i = 1 it runs from
    // startMs + 2500 up to, but not including, startMs + 4000.
    const int64_t from = startMs + i * kGazeCheckTargetMs + kGazeCheckSettleMs;
    const int64_t to = startMs + (i + 1) * kGazeCheckTargetMs;
    std::vector<GazeCheckSample> mine;
    int lostCount = 0;
    for (const GazeCheckSample& s : samples) {
      if (s.tMs < from || s.tMs >= to) continue;
      if (lost(s)) ++lostCount;
      else mine.push_back(s);
    }
    if (interval > 0.0f) {
      const double expected = static_cast<double>(to - from) / interval;
      const double missing = std::max(0.0, expected - static_cast<double>(mine.size()));
      // Counts the larger of two figures: samples the rate promised that never came, and (0, 0)
      // samples that did come. At 16.67 ms, 1500 ms promises 90; with 80 valid and 4 lost, 10 are
      // missing, giving 11.1 %.
      t.lostPercent = std::min(100.0, 100.0 * std::max(missing, static_cast<double>(lostCount)) / expected);
    }
    measureTarget(mine, interval, h, &t);
    if (t.samples < kMinSamplesPerTarget) {
      allMeasured = false;
    } else {
      noises.push_back(t.precisionPx);
      amplitudes.push_back(t.oscillationPx);
      if (t.oscillationPx > 0.0f) rates.push_back(t.oscillationHz);
    }
    r.targets.push_back(t);
  }
  r.valid = allMeasured;
  r.overall.noisePx = medianOf(noises);
  // The oscillation counts when most targets show it.
  r.overall.oscillationPx = medianOf(amplitudes);
  // With five measured targets, medianOf takes the third-smallest amplitude, so at least three
  // must be non-zero. The rate is then the median over the oscillating targets only.
  r.oscillationHz = r.overall.oscillationPx > 0.0f ? medianOf(rates) : 0.0f;
  // Adds half the amplitude to the noise in quadrature: a noise of 6 px and an oscillation of 16
  // px give sqrt(36 + 64) = 10 px.
  r.overall.spreadPx = std::sqrt(r.overall.noisePx * r.overall.noisePx +
                                 r.overall.oscillationPx * r.overall.oscillationPx / 4.0f);
  return r;
}

std::vector<std::string> describeGazeCheck(const GazeCheckResult& r) {
  std::vector<std::string> lines;
  // At least 1, so that the thresholds stay positive when the height is 0.
  const float h = static_cast<float>(std::max(r.height, 1));
  if (!r.valid) {
    lines.push_back("Not enough gaze samples at every target to judge the tracker: check that the tracker "
                    "sees the player's eyes and run the check again.");
  } else {
    std::string summary = "Tracker: " + fixed(r.overall.rateHz) + " samples a second; the gaze is " +
                          steadiness(r.overall.noisePx, h) + " (samples scatter about " +
                          fixed(r.overall.noisePx) + " px)";
    if (r.overall.oscillationPx > 0.0f) summary += "; " + oscillationWords(r.overall.oscillationPx, r.oscillationHz);
    lines.push_back(summary + ". The instrument now starts from these figures.");
  }
  for (size_t i = 0; i < r.targets.size(); ++i) {
    const GazeCheckTarget& t = r.targets[i];
    std::string line = "Target " + std::to_string(i + 1) + " (" + targetName(static_cast<int>(i)) + "): ";
    if (t.samples < kMinSamplesPerTarget) {
      line += "too few samples (" + lostWords(t.lostPercent) + ")";
    } else {
      line += steadiness(t.precisionPx, h) + " (" + fixed(t.precisionPx) + " px); " + offsetWords(t, h) + "; " +
              lostWords(t.lostPercent) + "; " + oscillationWords(t.oscillationPx, t.oscillationHz);
    }
    lines.push_back(line + ".");
  }
  return lines;
}

std::string gazeCheckFileText(const GazeCheckResult& r) {
  std::ostringstream out;
  // The description lines become '#' comments, which parseGazeCheckFile skips, just as it skips
  // the target lines and the oscillationHz figure.
  out << "# Sorvane gaze check. The gaze filter starts from the figures below\n"
         "# (screen pixels); delete this file to start from typical figures.\n";
  for (const std::string& line : describeGazeCheck(r)) out << "# " << line << "\n";
  out << "rate " << fixed(r.overall.rateHz, 1) << "\n";
  out << "noise " << fixed(r.overall.noisePx, 1) << "\n";
  out << "spread " << fixed(r.overall.spreadPx, 1) << "\n";
  out << "oscillation " << fixed(r.overall.oscillationPx, 1) << "\n";
  out << "oscillationHz " << fixed(r.oscillationHz, 1) << "\n";
  out << "valid " << (r.valid ? 1 : 0) << "\n";
  for (size_t i = 0; i < r.targets.size(); ++i) {
    const GazeCheckTarget& t = r.targets[i];
    out << "target " << i + 1 << " x " << fixed(t.target.x) << " y " << fixed(t.target.y) << " samples " << t.samples
        << " lost " << fixed(t.lostPercent, 1) << " offsetX " << fixed(t.offsetX, 1) << " offsetY "
        << fixed(t.offsetY, 1) << " precision " << fixed(t.precisionPx, 1) << " oscillation "
        << fixed(t.oscillationPx, 1) << " oscillationHz " << fixed(t.oscillationHz, 1) << "\n";
  }
  return out.str();
}

bool parseGazeCheckFile(const std::string& text, const std::string& file, GazePrecision* p, std::string* error) {
  GazePrecision read;
  bool valid = true, any = false;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // Strips the carriage return of a CRLF file, which reaches this point because loadGazeCheck
    // reads in binary mode.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#' || key == "target") continue;
    float* field = key == "rate" ? &read.rateHz : key == "noise" ? &read.noisePx
                 : key == "spread" ? &read.spreadPx : key == "oscillation" ? &read.oscillationPx : nullptr;
    std::string value;
    words >> value;
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // A missing value leaves value empty, and trailing characters leave *end non-zero; either case
    // means no number.
    const bool number = !value.empty() && end && *end == '\0' && std::isfinite(v) && v >= 0.0 && v <= 100000.0;
    if (key == "valid") {
      // The last valid line decides. "valid 0", a missing value or a non-numeric value each make
      // the file unusable.
      valid = number && v != 0.0;
      continue;
    }
    // Unknown keys are skipped before the number check, so their values may be anything.
    if (!field) continue;  // a later version's figure
    if (!number) {
      *error = file + ":" + std::to_string(n) + ": \"" + key + "\" needs a number from 0 to 100000, not \"" + value + "\"";
      return false;
    }
    *field = static_cast<float>(v);
    any = true;
  }
  // At least one of the four known figures must appear; any figure missing from the file keeps its
  // default GazePrecision value.
  if (!any) {
    *error = file + ": no gaze check figures in it";
    return false;
  }
  // *p is written only when every check has passed.
  if (!valid) {
    *error = file + ": the gaze check did not get enough samples; its figures are not used";
    return false;
  }
  *p = read;
  return true;
}

bool saveGazeCheck(const std::string& userFolder, const GazeCheckResult& r, std::string* error) {
  return writeFileAtomically(userFolder + kGazeCheckFile, gazeCheckFileText(r), error) == FileWriteStatus::Ok;
}

bool loadGazeCheck(const std::string& userFolder, GazePrecision* p, std::string* error) {
  // Cleared first, so a file that cannot be opened returns false with an empty error, unlike a
  // file that fails to parse.
  error->clear();
  const std::string path = userFolder + kGazeCheckFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  return parseGazeCheckFile(text.str(), path, p, error);
}

}  // namespace sorvane
