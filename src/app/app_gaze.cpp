#include "app/app_gaze.h"

#include "gaze/gaze_check.h"

namespace sorvane {

AppGaze::AppGaze(Clock& clock, EyeXRuntime& eyeX, IntelliGazeRuntime& intelliGaze, GazeLog log,
                 std::string userFolder)
    : input_(clock, host_, eyeX, intelliGaze, log), log_(std::move(log)), userFolder_(std::move(userFolder)) {}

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
  input_.filter().adaptive().seed(result.overall);
}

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
  if (!recorder_.open(path, &error, recordedBefore_)) {
    log_(error);
    return;
  }
  recordedBefore_ = true;
  log_("Recording gaze into " + path);
  recording_.store(true);
}

void AppGaze::applySettings(const TextSettings& text, const ParameterRecord& record) {
  GazeSettings g;
  g.blinkIgnoreTime = text.filterOutAfterBlink;
  g.fixationDispersion = text.fixationDispersion;
  g.gazeWarning = text.gazeWarning == 1;
  g.dispersionFactor = text.dispersionFactor();
  // The value is the rest of its line, the blank after the key included.
  const size_t first = text.supportContact.find_first_not_of(" \t");
  if (first != std::string::npos) g.supportContact = text.supportContact.substr(first);
  input_.applySettings(g);
  follow(record);
}

std::string AppGaze::connectTracker() {
  input_.connectTracker();
  return input_.calibrationLabel();
}

void AppGaze::setCallbacks(std::function<bool()> noteSelectionEnabled, std::function<void()> selectNotes) {
  host_.noteSelectionEnabledFn = std::move(noteSelectionEnabled);
  host_.selectNotesFn = std::move(selectNotes);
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
