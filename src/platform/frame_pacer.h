#pragma once
// Paces the main loop at a settable frame rate on a Clock. The loop calls
// waitForNextFrame() once per frame; it sleeps until the frame's deadline.
// A loop that fell more than a frame behind starts afresh instead of racing
// to catch up. [main]

#include <cstdint>

#include "platform/clock.h"

namespace sorvane {

class FramePacer {
 public:
  explicit FramePacer(Clock& clock, double framesPerSecond = 30.0);

  // A rate <= 0 means "as fast as possible".
  void setFrameRate(double framesPerSecond);
  double frameRate() const { return fps_; }
  int64_t periodMicros() const { return periodUs_; }

  // Sleeps through the clock until the next frame is due.
  void waitForNextFrame();

 private:
  Clock& clock_;
  double fps_ = 30.0;
  int64_t periodUs_ = 0;
  int64_t nextDueUs_ = -1;
};

}  // namespace sorvane
