#pragma once
// What the gaze subsystem asks of the application: window state, the flags
// that gate gaze intake and note selection, the frame rate, and note
// selection itself. The application implements it; tests fake it.
//
// Methods tagged [any] are called from main and from MyThread, so the
// application answers them from atomics.

#include <atomic>
#include <functional>

#include "gaze/intelligaze_connector.h"  // WindowRect
#include "gaze/seq_lock.h"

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
  // Size of the screen (not the window) in pixels.  [any]
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // The measured frame rate of the main loop, frames per second.  [any]
  virtual float frameRate() const = 0;
  // Sets the target frame rate of the main loop.  [any]
  virtual void setFrameRate(int framesPerSecond) = 0;
};

// A GazeHost for the application: main publishes the window state once per
// frame (and on window events), the callbacks are set before MyThread
// starts, and frame-rate changes asked for on MyThread wait for main to take
// them, since the frame pacer belongs to main.
class PublishedGazeHost final : public GazeHost {
 public:
  // Set before MyThread starts; called from main and MyThread.
  std::function<bool()> noteSelectionEnabledFn;
  std::function<void()> selectNotesFn;

  // Publishing.  [main]
  void setWindowActive(bool on) { active_.store(on); }
  void setInterfaceSuspended(bool on) { suspended_.store(on); }
  void setStartupComplete(bool on) { started_.store(on); }
  void setWindow(const WindowRect& r) { window_.store(r); }
  void setScreenWidth(int w) { screenWidth_.store(w); }
  void setScreenHeight(int h) { screenHeight_.store(h); }
  void setMeasuredFrameRate(float fps) { measuredFps_.store(fps); }
  // The last frame rate asked for since the previous call, or 0.  [main]
  int takeFrameRateRequest() { return requestedFps_.exchange(0); }

  bool windowActive() const override { return active_.load(); }
  bool interfaceSuspended() const override { return suspended_.load(); }
  bool startupComplete() const override { return started_.load(); }
  bool noteSelectionEnabled() const override {
    return noteSelectionEnabledFn && noteSelectionEnabledFn();
  }
  void selectNotes() override {
    if (selectNotesFn) selectNotesFn();
  }
  WindowRect window() const override { return window_.load(); }
  int screenWidth() const override { return screenWidth_.load(); }
  int screenHeight() const override { return screenHeight_.load(); }
  float frameRate() const override { return measuredFps_.load(); }
  void setFrameRate(int fps) override { requestedFps_.store(fps); }

 private:
  std::atomic<bool> active_{true};
  std::atomic<bool> suspended_{false};
  std::atomic<bool> started_{false};
  SeqLock<WindowRect> window_;
  std::atomic<int> screenWidth_{1366};
  std::atomic<int> screenHeight_{768};
  std::atomic<float> measuredFps_{30.0f};
  std::atomic<int> requestedFps_{0};
};

}  // namespace sorvane
