#pragma once
// Where a tracker bridge's gaze samples go. The OSC receiver publishes into
// it and the gaze input's GazeFeed is the one the program uses; an interface
// down here so the receiver needs nothing of the gaze subsystem.

namespace sorvane {

class GazeSampleSink {
 public:
  virtual ~GazeSampleSink() = default;
  // One sample in screen pixels, or in 0..1 of the screen when `normalized`.
  // Called by one writer at a time.  [receiver]
  virtual void publish(float x, float y, bool normalized) = 0;
};

}  // namespace sorvane
