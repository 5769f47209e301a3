/*
 * AppGaze turns the gaze commands into changes on its GazeInput, keeps the filter in step with the
 * persisted record, and seeds the adaptive filter from a kept gaze check or from a check that has
 * just been run. playThrough puts two callbacks on the published host. Each tracker sample then
 * goes first to the recording, while one is on, and then to the play's note selection.
 * publishFrame copies the window state into that host once per frame. The recording_ flag is
 * shared with the callback thread, so it is set only after the recorder has opened.
 */
#include "app/app_gaze.h"

#include "gaze/gaze_check.h"

namespace sorvane {

// Members are built in declaration order, so host_ exists before input_ takes it. input_ also
// reads the `log` parameter before log_ moves it away, so declaring log_ before input_ would hand
// input_ an emptied log.
AppGaze::AppGaze(Clock& clock, EyeXRuntime& eyeX, IntelliGazeRuntime& intelliGaze, GazeLog log,
                 std::string userFolder)
    : clock_(clock),
      input_(clock, host_, eyeX, intelliGaze, log),
      log_(std::move(log)),
      userFolder_(std::move(userFolder)) {}

// Any other command kind does nothing here, so every command can be passed in.
void AppGaze::handle(const Command& c) {
  switch (c.kind) {
    case CommandKind::FixationSamplesStep:
      input_.stepFixationSamples(c.value);
      break;
    case CommandKind::DispersionStep:
      input_.stepDispersionFactor(c.value);
      break;
    case CommandKind::ToggleForceMouse:
      input_.toggleForceMouse();
      break;
    case CommandKind::GazeRecorderSet:
      setRecording(c.value != 0);
      break;
    default:
      break;
  }
}

void AppGaze::follow(const ParameterRecord& record) {
  input_.filter().setFixationSamples(record.gazeResponsiveness);
  input_.filter().setIgnoreAfterBlink(record.ignoreSamplesAfterBlink);
}

// A failed load with an empty error message is silent; only a non-empty error is logged.
void AppGaze::seedFromCheck() {
  GazePrecision p;
  std::string error;
  if (loadGazeCheck(userFolder_, &p, &error)) {
    input_.filter().adaptive().seed(p);
    log_("Gaze filter: starting from the gaze check in " + userFolder_ + kGazeCheckFile);
  } else if (!error.empty()) {
    log_("Gaze filter: " + error);
  }
}

// The tap is switched only when the wanted state differs. drain runs on every call, whatever that
// state, and forwards the buffered samples to the page.
void AppGaze::runCheck(GazeCheckPage& page, bool open) {
  GazeTap& tap = input_.tap();
  const bool checking = open && page.running();
  if (checking != tap.on()) tap.setOn(checking);
  tap.drain([&page](const GazeTap::Sample& s) { page.addSample(GazeCheckSample{s.tMs, s.x, s.y}); });
  GazeCheckResult result;
  if (!page.takeResult(&result)) return;
  std::string error;
  if (saveGazeCheck(userFolder_, result, &error)) {
    log_("Gaze check kept in " + userFolder_ + kGazeCheckFile);
  } else {
    log_("Gaze check: " + error);
  }
  // The filter is seeded from the result even when saving it failed, so this session still uses
  // the new figures.
  input_.filter().adaptive().seed(result.overall);
}

// exchange(false) lets only the call that finds recording on close the recorder; a repeated "off"
// returns early.
void AppGaze::setRecording(bool on) {
  if (!on) {
    if (!recording_.exchange(false)) return;
    recorder_.close();
    log_("Gaze recording stopped");
    return;
  }
  if (recording_.load()) return;
  std::string error;
  const std::string path = userFolder_ + "gazeRecording.csv";
  // On failure recording_ stays false and recordedBefore_ is unchanged, so the next attempt opens
  // the file in the same way.
  if (!recorder_.open(path, &error, recordedBefore_)) {
    log_(error);
    return;
  }
  recordedBefore_ = true;
  log_("Recording gaze into " + path);
  // Set last, after the file is open, so a thread that sees true always finds an open recorder.
  recording_.store(true);
}

void AppGaze::applySettings(const TextSettings& text, const ParameterRecord& record) {
  GazeSettings g;
  g.blinkIgnoreTime = text.filterOutAfterBlink;
  g.fixationDispersion = text.fixationDispersion;
  // Only the exact value 1 turns the warning on; 0 or 2 leave it off.
  g.gazeWarning = text.gazeWarning == 1;
  g.dispersionFactor = text.dispersionFactor();
  // The value is the rest of its line, the blank after the key included.
  const size_t first = text.supportContact.find_first_not_of(" \t");
  // For example, a value of "  Ask at the desk" becomes "Ask at the desk". A value that is empty
  // or only blanks leaves supportContact at its default.
  if (first != std::string::npos) g.supportContact = text.supportContact.substr(first);
  input_.applySettings(g);
  // follow runs after input_.applySettings, so the record's responsiveness and blink values are
  // the last ones set on the filter.
  follow(record);
}

std::string AppGaze::connectTracker() {
  input_.connectTracker();
  return input_.calibrationLabel();
}

void AppGaze::playThrough(AppPlay& play, const std::atomic<bool>& running) {
  // Both lambdas keep `running` and `play` by reference, so both must outlive the host's use of
  // these callbacks.
  host_.noteSelectionEnabledFn = [this, &running] { return running.load() && !suspended(); };
  host_.selectNotesFn = [this, &play] {
    if (recording_.load()) recorder_.tracker(clock_.millis(), input_.rawGaze(), input_.trackerGazePoint());
    // The adaptive filter sets the hold past a key's edge.
    GazeFilter& f = input_.filter();
    // The classic filter gets no hold past the edge.
    play.setHoldPastEdge(f.classic() ? 0.0f : f.adaptive().holdPx());
    play.selectNotes(input_.gazePoint());
  };
}

void AppGaze::wake(WakeSignal* signal) {
  input_.gazeFeed().setWake(signal);
  input_.eyeX().setWake(signal);
  input_.intelliGaze().setWake(signal);
}

void AppGaze::releaseWhenLost(AppPlay& play) {
  const GazePoint p = input_.gazePoint();
  // lost is true only when both coordinates equal kNoGaze.
  const bool lost = p.x == kNoGaze.x && p.y == kNoGaze.y;
  // The release fires once, on the frame the gaze becomes lost. gazeWasLost_ starts true, so a
  // tracker that has no point from the start releases nothing.
  if (lost && !gazeWasLost_) play.selectNotes(p);
  gazeWasLost_ = lost;
}

void AppGaze::publishFrame(const WindowRect& window, int screenWidth, int screenHeight, float measuredFps,
                           bool running, bool suspended) {
  host_.setWindow(window);
  host_.setScreenWidth(screenWidth);
  host_.setScreenHeight(screenHeight);
  host_.setMeasuredFrameRate(measuredFps);
  host_.setStartupComplete(running);
  host_.setInterfaceSuspended(suspended);
}

}  // namespace sorvane
