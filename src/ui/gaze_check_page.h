#pragma once
// The gaze check page: five targets, two seconds each, for the player to
// look at; then, per target, the figures in words a therapist understands
// and a picture of the samples around each target. Opened by "Gaze;Check"
// on the advanced page; "Again" runs the check once more, "Back" closes it.
// The application feeds the tracker's raw samples in (addSample) and takes
// the result once (takeResult) to keep it in the user folder and start the
// gaze filter from it.
//
// Threads: [main] only.

#include <string>
#include <vector>

#include "gaze/gaze_check.h"
#include "ui/control_factory.h"
#include "ui/page.h"

namespace sorvane {

class GazeCheckPage final : public Page {
 public:
  static constexpr const char* kName = "gazeCheck";
  static constexpr int64_t kEndMs = kGazeCheckTargets * kGazeCheckTargetMs;

  void setup(const ControlFactory& f);

  const char* name() const override { return kName; }
  void opened(const UiContext& ui) override { start(ui); }
  void update(UiContext& ui, CommandSink& out) override;
  void draw(Graphics& g, const UiContext& ui) const override;
  bool blocksPlaying() const override { return true; }
  bool takesGaze() const override { return true; }

  // While the targets are shown.
  bool running() const { return running_; }
  void addSample(const GazeCheckSample& s);
  // The result of a check that has just ended, once.
  bool takeResult(GazeCheckResult* r);
  const std::vector<std::string>& lines() const { return lines_; }

  DwellButton back, again;

 private:
  void start(const UiContext& ui);
  void finish(const UiContext& ui);

  int64_t startMs_ = 0;
  bool running_ = false;
  bool resultWaiting_ = false;
  std::vector<GazeCheckSample> samples_;
  GazeCheckResult result_;
  std::vector<std::string> lines_;
};

}  // namespace sorvane
