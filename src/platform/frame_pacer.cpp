/*
 * Keeps the next frame's deadline as an absolute clock time, so the time spent working each frame
 * is subtracted from the sleep.
 */
#include "platform/frame_pacer.h"

namespace sorvane {

FramePacer::FramePacer(Clock& clock, double framesPerSecond) : clock_(clock) {
  setFrameRate(framesPerSecond);
}

void FramePacer::setFrameRate(double framesPerSecond) {
  fps_ = framesPerSecond;
  // Example: 30 fps gives 33333 µs. A period of 0 never sleeps, and every call restarts the
  // schedule.
  periodUs_ = framesPerSecond > 0 ? static_cast<int64_t>(1e6 / framesPerSecond + 0.5) : 0;
  nextDueUs_ = -1;
}

void FramePacer::waitForNextFrame() {
  int64_t now = clock_.micros();
  if (nextDueUs_ < 0 || now - nextDueUs_ > periodUs_) {
    nextDueUs_ = now + periodUs_;  // first frame, or fell behind: start afresh
  } else {
    if (nextDueUs_ > now) clock_.sleepMicros(nextDueUs_ - now);
    nextDueUs_ += periodUs_;
  }
}

}  // namespace sorvane
