#pragma once
// AppGaze: the gaze side of the application. Uses the tracker runtimes it is
// given (the platform's, absent here, so their connectors report "not
// present"; or the headless runner's scripted tracker), and owns the
// published window state the gaze code reads from MyThread and the GazeInput
// with the mouse and tracker points.
//
// Threads: everything [main] except pollGaze() [MyThread] and gazePoint()
// [any]. The two callbacks are set once, before MyThread starts.

#include <functional>
#include <string>

#include "gaze/eyex_runtime.h"
#include "gaze/gaze_host.h"
#include "gaze/gaze_input.h"
#include "gaze/intelligaze_runtime.h"
#include "platform/clock.h"
#include "settings/persisted_parameters.h"
#include "settings/text_settings.h"

namespace sorvane {

class AppGaze {
 public:
  // The runtimes must outlive this object.
  AppGaze(Clock& clock, EyeXRuntime& eyeX, IntelliGazeRuntime& intelliGaze, GazeLog log);

  // Step 15: the mouse as source, both points cleared.
  void resetSources() { input_.resetSources(); }
  // Step 16: the settings of "settings.txt" and the persisted filter values.
  void applySettings(const TextSettings& text, const ParameterRecord& record);
  // Step 27: IntelliGaze first, else EyeX; the calibration button's label.
  std::string connectTracker();
  // Exit step 5.
  void shutdownTracker() { input_.shutdownTracker(); }

  // Set before MyThread starts.  [main]
  void setCallbacks(std::function<bool()> noteSelectionEnabled, std::function<void()> selectNotes);
  // Once per frame: what MyThread may read of the window.  [main]
  void publishFrame(const WindowRect& window, int screenWidth, int screenHeight, float measuredFps, bool running,
                    bool suspended);
  // The help view or the suspension started or ended: no gaze plays meanwhile.  [main]
  void setSuspended(bool on) { host_.setInterfaceSuspended(on); }
  bool suspended() const { return host_.interfaceSuspended(); }  // [any]
  // The frame rate the gaze code asked for since the last frame, or 0.  [main]
  int takeFrameRateRequest() { return host_.takeFrameRateRequest(); }

  GazeInput& input() { return input_; }
  GazePoint gazePoint() const { return input_.gazePoint(); }  // [any]
  void pollGaze() { input_.pollGaze(); }                      // [MyThread]

 private:
  PublishedGazeHost host_;
  GazeInput input_;
};

}  // namespace sorvane
