/*
 * Holds the mixer's five volume steppers and the curves that turn their integer values into gains;
 * update posts each stepper's new value under its own command kind.
 */
#include "ui/volume_page.h"

#include <cmath>

namespace sorvane {

// Example: 10 gives 10^1.4 / 10, about 2.51, and the top value 20 gives about 6.63.
float masterOrUserGain(int v) { return static_cast<float>(std::pow(static_cast<double>(v), 1.4) / 10.0); }
float helpGain(int v) { return static_cast<float>(v) / 10.0f; }
// The top value 10 gives (10/15)^2, about 0.44, and the start value 3 gives 0.04.
float accompanimentGain(int v) {
  const float x = static_cast<float>(v) / 15.0f;
  return x * x;
}

void VolumePage::setup(const ControlFactory& f, float userVolume, float helpVolume) {
  auto make = [&](const char* caption, float y, int value, int maximum) {
    return f.leftStepper(caption, y, value, 0, maximum);
  };
  master = make("Master", 0.3f, 10, kLoudLevelTop);
  // A start volume of 1.0 gives 10 and 0.5 gives 5, rounded to the nearest integer.
  user = make("User", 0.455f, static_cast<int>(std::lround(10 * userVolume)), kLoudLevelTop);
  help = make("Help", 0.61f, static_cast<int>(std::lround(10 * helpVolume)), kLevelTop);
  metronome = make("Metronome", 0.765f, 6, kLevelTop);
  accompaniment = make("Accompaniment", 0.92f, 3, kLevelTop);
}

void VolumePage::update(UiContext& ui, CommandSink& out, bool hasAccompaniment) {
  struct Row {
    ValueStepper* stepper;
    CommandKind kind;
  };
  const Row rows[] = {{&master, CommandKind::MasterVolumeSet},
                      {&user, CommandKind::UserVolumeSet},
                      {&help, CommandKind::HelpVolumeSet},
                      {&metronome, CommandKind::MetronomeVolumeSet},
                      {&accompaniment, CommandKind::AccompanimentVolumeSet}};
  for (const Row& r : rows) {
    // Without accompaniment this stepper is not updated, so a value set on it stays pending until
    // one is present.
    if (r.stepper == &accompaniment && !hasAccompaniment) continue;
    r.stepper->update(ui);
    if (r.stepper->changed) out.post(r.kind, r.stepper->value);
  }
}

void VolumePage::draw(Graphics& g, const UiContext& ui, bool hasAccompaniment) const {
  master.draw(g, ui);
  user.draw(g, ui);
  help.draw(g, ui);
  metronome.draw(g, ui);
  if (hasAccompaniment) accompaniment.draw(g, ui);
}

}  // namespace sorvane
