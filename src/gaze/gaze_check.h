#pragma once
// The gaze check: the player looks at five targets for two seconds each, and
// the samples the tracker sent are measured per target: how far they
// scatter (precision), how far their mean lies from the target (offset), how
// many were lost, and any slow oscillation of the eyes (nystagmus). The
// result is told in plain words, kept in the user folder as "gazeCheck.txt",
// and the adaptive gaze filter starts from its figures.
//
// The check page and `sorvane gaze-check` (on a recording of a check) share
// this code. Plain functions on plain values; no threads.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gaze/adaptive_gaze_filter.h"

namespace sorvane {

constexpr int kGazeCheckTargets = 5;
constexpr int64_t kGazeCheckTargetMs = 2000;  // each target is shown this long
constexpr int64_t kGazeCheckSettleMs = 500;   // the eyes travel and settle first: not measured
constexpr const char* kGazeCheckFile = "gazeCheck.txt";

struct GazeCheckPoint {
  float x = 0.0f, y = 0.0f;
};

// The targets as fractions of the window: the centre, then the four corners
// of the area the keyboard covers, clockwise from the top left.
const std::array<GazeCheckPoint, kGazeCheckTargets>& gazeCheckTargets();

struct GazeCheckSample {
  int64_t tMs = 0;
  float x = 0.0f, y = 0.0f;  // window pixels; (0, 0) is a lost sample
};

struct GazeCheckTarget {
  GazeCheckPoint target;        // window pixels
  int samples = 0;              // measured (after settling), lost ones not counted
  double lostPercent = 0.0;     // of the samples the tracker's rate would have sent
  float offsetX = 0.0f, offsetY = 0.0f;  // mean of the samples minus the target
  float precisionPx = 0.0f;     // sample-to-sample scatter, standard deviation per axis
  float oscillationPx = 0.0f;   // amplitude; 0: none found
  float oscillationHz = 0.0f;
  float offsetPx() const;
};

struct GazeCheckResult {
  bool valid = false;  // enough samples at every target to say something
  std::vector<GazeCheckTarget> targets;
  GazePrecision overall;  // what the gaze filter starts from
  float oscillationHz = 0.0f;
  int width = 0, height = 0;
};

// Measures the samples of a check that started at `startMs` in a window of
// width x height pixels.
GazeCheckResult analyseGazeCheck(const std::vector<GazeCheckSample>& samples, int64_t startMs, int width,
                                 int height);

// The result in words a therapist understands: a summary line, then one
// line per target.
std::vector<std::string> describeGazeCheck(const GazeCheckResult& r);

// "gazeCheck.txt": the figures, one "key value" a line, and the words as comments.
std::string gazeCheckFileText(const GazeCheckResult& r);
// Reads the figures the filter starts from; false with a message naming the
// file and line when the text is not a gaze check's.
bool parseGazeCheckFile(const std::string& text, const std::string& file, GazePrecision* p, std::string* error);

// Whole files in the user folder. A missing file is no error for load: false
// with `error` empty.
bool saveGazeCheck(const std::string& userFolder, const GazeCheckResult& r, std::string* error);
bool loadGazeCheck(const std::string& userFolder, GazePrecision* p, std::string* error);

}  // namespace sorvane
