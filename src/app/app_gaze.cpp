#include "app/app_gaze.h"

namespace sorvane {

AppGaze::AppGaze(Clock& clock, EyeXRuntime& eyeX, IntelliGazeRuntime& intelliGaze, GazeLog log)
    : input_(clock, host_, eyeX, intelliGaze, std::move(log)) {}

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
  input_.filter().setFixationSamples(record.gazeResponsiveness);
  input_.filter().setIgnoreAfterBlink(record.ignoreSamplesAfterBlink);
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
