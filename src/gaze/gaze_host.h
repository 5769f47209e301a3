#pragma once
// What the gaze subsystem asks of the application: window state, the flags
// that gate gaze intake and note selection, the frame rate, and note
// selection itself. The application implements it; tests fake it.
//
// Methods tagged [any] are called from main and from MyThread, so the
// application answers them from atomics.

#include "gaze/intelligaze_connector.h"  // WindowRect

namespace sorvane {

class GazeHost {
 public:
  virtual ~GazeHost() = default;

  // False while our window is not the active one.  [any]
  virtual bool windowActive() const = 0;
  // The interface is suspended or the help view is shown.  [any]
  virtual bool interfaceSuspended() const = 0;
  // Start-up has completed (MyThread finished its initial load).  [any]
  virtual bool startupComplete() const = 0;
  // The instrument accepts input and note selection is enabled (free play,
  // a paused or running song, or a practice mode; and "Mute" off).  [any]
  virtual bool noteSelectionEnabled() const = 0;
  // Runs note selection on the current gaze point. Called from main (mouse)
  // and from MyThread (tracker); the callee lets one call run at a time.  [any]
  virtual void selectNotes() = 0;

  // Our window's screen position and size in pixels.  [any]
  virtual WindowRect window() const = 0;
  // Height of the screen (not the window) in pixels.  [any]
  virtual int screenHeight() const = 0;
  // The measured frame rate of the main loop, frames per second.  [any]
  virtual float frameRate() const = 0;
  // Sets the target frame rate of the main loop.  [any]
  virtual void setFrameRate(int framesPerSecond) = 0;
};

}  // namespace sorvane
