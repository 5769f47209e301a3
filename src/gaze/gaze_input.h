#pragma once
// The gaze state of the application: the four sources (IntelliGaze server,
// EyeX engine, a tracker bridge's gaze feed, mouse), the point every consumer reads, tracker intake with
// filtering, and the per-frame tracker status (status window, eye box, the
// no-gaze warning).
//
// Owned by App as one member. Threads:
//   main      setup calls, mouseMoved, toggleForceMouse, checkGazePresence,
//             hideStatusWindowForPage, windowResized, shutdownTracker
//   MyThread  pollGaze (about every millisecond)
//   tracker   the connectors' callbacks and the feed's receiver, which only
//             overwrite sample records
//   any       gazePoint and the other read-only accessors
// The published points are AtomicGazePoints: a reader never sees a torn point.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "gaze/eyex_connector.h"
#include "gaze/gaze_feed.h"
#include "gaze/gaze_filter.h"
#include "gaze/gaze_host.h"
#include "gaze/gaze_log.h"
#include "gaze/gaze_point.h"
#include "gaze/gaze_tap.h"
#include "gaze/intelligaze_connector.h"
#include "platform/clock.h"
#include "platform/graphics.h"

namespace sorvane {

// Values from "settings.txt".
struct GazeSettings {
  static constexpr const char* kDefaultSupportContact = "the Help section of the README";

  int blinkIgnoreTime = GazeFilter::kDefaultBlinkIgnoreMs;  // "filterOutAfterBlink"
  bool gazeWarning = true;                                  // "gazeWarning" is 1
  float dispersionFactor = MouseFilter::kDefaultDispersionFactor;  // "mouseResponsiveness" / 100
  // "fixationDispersion": set (above 0), the classic filter with that
  // dispersion; unset (0), the adaptive filter.
  int fixationDispersion = 0;
  std::string supportContact = kDefaultSupportContact;      // "supportContact"
};

class GazeInput {
 public:
  static constexpr const char* kDefaultApplicationKey = "SorvaneEyeGaze1";
  static constexpr int64_t kGazeLostMs = 450;     // then the tracker point becomes no gaze
  static constexpr int64_t kGazeWarningMs = 5000;  // then the warning is drawn
  static constexpr const char* kNoGazeMessage =
      "No gaze data received.\nIf you have trouble setting up\nyour eye-tracker contact us at\n";

  // Every reference must outlive the GazeInput.
  GazeInput(Clock& clock, GazeHost& host, EyeXRuntime& eyeXRuntime,
            IntelliGazeRuntime& intelliGazeRuntime, GazeLog log = stdoutGazeLog(),
            std::string applicationKey = kDefaultApplicationKey);
  GazeInput(const GazeInput&) = delete;
  GazeInput& operator=(const GazeInput&) = delete;

  // Setup: the mouse becomes the source at 30 frames per second, both
  // points (0, 0, 0), forceMouse off.  [main]
  void resetSources();
  void applySettings(const GazeSettings& settings);  // [main]
  // Setup: tries the IntelliGaze server, and the EyeX engine only when no
  // server is present.  [main]
  void connectTracker();
  // "Calibrate;Intelligaze" with an IntelliGaze server, else "Calibrate".  [main]
  std::string calibrationLabel() const;
  // Starts the IntelliGaze calibration; false without a server, when the
  // caller runs the "calibrateCommand" instead.  [main]
  bool calibrate();
  // Exit: closes IntelliGaze when present, shuts EyeX down when initialised.  [main]
  void shutdownTracker();
  // After a window resize: moves the IntelliGaze status window if shown.  [main]
  void windowResized();

  // The mouse as gaze source (window pixels).  [main]
  void mouseMoved(float x, float y);
  // Alt+m: toggles forceMouse; makes the mouse the source if it was not.  [main]
  void toggleForceMouse();
  // Alt+< / Alt+>: one fixation sample less (while above 1) or more (while
  // below 50); prints the new count.  [main]
  void stepFixationSamples(int direction);
  // Alt+b / Alt+g: the dispersion factor by 0.1 down (not below 0) or up.  [main]
  void stepDispersionFactor(int direction);
  // Takes a new tracker sample, if any, through the filter into the tracker
  // point and runs note selection for it.  [MyThread]
  void pollGaze();

  // End of every draw while no page is open: status window or eye box, and
  // after a while without eyes, the lost point and the warning.  [main]
  void checkGazePresence(Graphics& g);
  // Every frame while a page is open: keep the status window out of the way.  [main]
  void hideStatusWindowForPage();

  // The point every consumer reads: the mouse or the tracker point.  [any]
  GazePoint gazePoint() const {
    return mouseIsGazeSource() ? mouseGazePoint_.load() : trackerGazePoint_.load();
  }
  GazePoint mouseGazePoint() const { return mouseGazePoint_.load(); }      // [any]
  GazePoint trackerGazePoint() const { return trackerGazePoint_.load(); }  // [any]
  bool mouseIsGazeSource() const { return mouseIsGazeSource_.load(std::memory_order_acquire); }
  bool forceMouse() const { return forceMouse_.load(std::memory_order_acquire); }  // [any]
  int gazeFrameRate() const { return gazeFrameRate_.load(std::memory_order_relaxed); }  // [any]
  uint64_t lastGazeSampleTime() const { return lastGazeSampleTime_.load(); }  // [any]
  GazePoint rawGaze() const { return rawGaze_; }  // [MyThread]

  GazeFilter& filter() { return filter_; }                 // settings: [main]
  const GazeFilter& filter() const { return filter_; }
  // The raw samples in window pixels while the gaze check runs.
  GazeTap& tap() { return tap_; }
  MouseFilter& mouseFilter() { return mouseFilter_; }      // [main]
  float dispersionFactor() const { return mouseFilter_.dispersionFactor(); }
  EyeXConnector& eyeX() { return eyeX_; }
  // The bridge's sample record; a receiver publishes into it. Used when
  // neither vendor tracker is connected.  [any]
  GazeFeed& gazeFeed() { return gazeFeed_; }
  IntelliGazeConnector& intelliGaze() { return intelliGaze_; }

 private:
  bool takeIntelliGazeSample();
  bool takeEyeXSample();
  bool takeFeedSample();
  bool feedIsSource() const { return !intelliGaze_.usable() && !eyeX_.ok() && gazeFeed_.active(); }
  void filterMouse(float x, float y);
  void updateGazeFrameRate();
  void useSample(GazePoint filtered);
  void drawEyeBox(Graphics& g, const TxEyePositionDataEventParams& eyes) const;
  void drawNoGazeWarning(Graphics& g) const;

  Clock& clock_;
  GazeHost& host_;
  GazeLog log_;
  EyeXConnector eyeX_;
  IntelliGazeConnector intelliGaze_;
  GazeFeed gazeFeed_;
  GazeFilter filter_;
  GazeTap tap_;
  MouseFilter mouseFilter_;  // main

  AtomicGazePoint mouseGazePoint_;
  AtomicGazePoint trackerGazePoint_;
  std::atomic<bool> mouseIsGazeSource_{true};
  std::atomic<bool> forceMouse_{false};
  std::atomic<int> gazeFrameRate_{0};
  std::atomic<uint64_t> lastGazeSampleTime_{0};

  // MyThread only.
  GazePoint rawGaze_;
  bool haveIntelliGazeStamp_ = false;
  int32_t lastIntelliGazeStamp_ = 0;
  int32_t pendingIntelliGazeStamp_ = 0;
  bool haveEyeXStamp_ = false;
  uint64_t lastEyeXStamp_ = 0;
  uint64_t pendingEyeXStamp_ = 0;
  uint64_t lastFeedCount_ = 0;
  uint32_t rawGazeTime_ = 0;  // arrival of the bridge sample in rawGaze_

  // Main only.
  bool gazeWarning_ = true;
  std::string supportContact_ = GazeSettings::kDefaultSupportContact;
  bool framesStarted_ = false;
  int64_t lastEyeSeenTime_ = 0;
};

}  // namespace sorvane
