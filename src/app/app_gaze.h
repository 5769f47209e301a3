#pragma once
// AppGaze: the gaze side of the application. Uses the tracker runtimes it is
// given (the platform's, absent here, so their connectors report "not
// present"; or the headless runner's scripted tracker), and owns the
// published window state the gaze code reads from MyThread and the GazeInput
// with the mouse and tracker points.
//
// Threads: everything [main] except pollGaze() [MyThread] and gazePoint()
// [any]. The two callbacks are set once, before MyThread starts.

#include <atomic>
#include <functional>
#include <string>

#include "app/app_play.h"
#include "app/gaze_recorder.h"
#include "gaze/eyex_runtime.h"
#include "gaze/gaze_host.h"
#include "gaze/gaze_input.h"
#include "gaze/intelligaze_runtime.h"
#include "platform/clock.h"
#include "platform/wake_signal.h"
#include "settings/persisted_parameters.h"
#include "settings/text_settings.h"
#include "ui/command.h"
#include "ui/gaze_check_page.h"

namespace sorvane {

class AppGaze {
 public:
  // The runtimes must outlive this object. `userFolder` keeps the gaze check
  // and the gaze recording.
  AppGaze(Clock& clock, EyeXRuntime& eyeX, IntelliGazeRuntime& intelliGaze, GazeLog log, std::string userFolder);

  // FixationSamplesStep, DispersionStep, ToggleForceMouse, GazeRecorderSet.  [main]
  void handle(const Command& command);
  // The record's filter values (responsiveness, ignoring samples after a blink).  [main]
  void follow(const ParameterRecord& record);
  // The adaptive filter starts from the last gaze check's figures, if any.  [setup]
  void seedFromCheck();
  // The gaze check page gets the tracker's raw samples while its targets are
  // shown; its result is kept in the user folder and the filter starts from it.  [every frame]
  void runCheck(GazeCheckPage& page, bool open);

  // The recorder writes "gazeRecording.csv" in the user folder; switching it
  // on again appends a new recording.  [main]
  void setRecording(bool on);
  bool recording() const { return recording_.load(); }  // [any]
  // Feeds the recording, when on.  [main; tracker() on MyThread]
  GazeRecorder* recorder() { return recording_.load() ? &recorder_ : nullptr; }

  // Step 15: the mouse as source, both points cleared.
  void resetSources() { input_.resetSources(); }
  // Step 16: the settings of "settings.txt" and the persisted filter values.
  void applySettings(const TextSettings& text, const ParameterRecord& record);
  // Step 27: IntelliGaze first, else EyeX; the calibration button's label.
  std::string connectTracker();
  // Exit step 5.
  void shutdownTracker() { input_.shutdownTracker(); }

  // Tracker samples play through `play` once `running` (and not suspended),
  // fed to the recording first. Set before MyThread starts.  [main]
  void playThrough(AppPlay& play, const std::atomic<bool>& running);
  // Tracker samples wake `signal` (MyThread's) instead of waiting for its next pass.  [setup]
  void wake(WakeSignal* signal);
  // The tracker lost the eyes (its point is cleared after 450 ms without
  // them) or stopped: the note that sounds is released, as a look away would.  [every frame]
  void releaseWhenLost(AppPlay& play);
  // Once per frame: what MyThread may read of the window.  [main]
  void publishFrame(const WindowRect& window, int screenWidth, int screenHeight, float measuredFps, bool running,
                    bool suspended);
  // The help view or the suspension started or ended: no gaze plays meanwhile.  [main]
  void setSuspended(bool on) { host_.setInterfaceSuspended(on); }
  bool suspended() const { return host_.interfaceSuspended(); }  // [any]
  // The frame rate the gaze code asked for since the last frame, or 0.  [main]
  int takeFrameRateRequest() { return host_.takeFrameRateRequest(); }

  GazeInput& input() { return input_; }
  const GazeInput& input() const { return input_; }
  GazePoint gazePoint() const { return input_.gazePoint(); }  // [any]
  void pollGaze() { input_.pollGaze(); }                      // [MyThread]

 private:
  Clock& clock_;
  PublishedGazeHost host_;
  GazeInput input_;
  GazeLog log_;
  std::string userFolder_;
  GazeRecorder recorder_;
  std::atomic<bool> recording_{false};  // read by MyThread
  bool recordedBefore_ = false;         // a second recording appends
  bool gazeWasLost_ = true;             // the gaze point was "none" at the last frame
};

}  // namespace sorvane
