#pragma once
// An integer parameter with a minus and a plus dwell button, bounded, and
// optionally wrapping. `changed` is true for the update in which the value
// changed, or the update after setValue. Main thread only.

#include <string>

#include "ui/dwell_button.h"

namespace sorvane {

struct ValueStepperSetup {
  int value = 0, step = 1, minimum = 0, maximum = 10;
  float plusX = 0.0f, plusY = 0.0f, minusX = 0.0f, minusY = 0.0f;
  float size = 0.075f;
  const uint32_t* dwellTime = nullptr;
  const uint32_t* aliveTime = nullptr;
  Color colorNormal{255, 255, 255};
  Color colorSelected{255, 255, 255};
  std::string caption;  // ';' separates lines
  int soundNumber = 0;
  ImageHandle minusIcon;
  ImageHandle plusIcon;
};

class ValueStepper {
 public:
  void init(const ValueStepperSetup& s, const UiContext& ctx);
  void update(UiContext& ctx);
  void draw(Graphics& g, const UiContext& ctx) const;
  // Rounds to the nearest integer within the bounds; reported as changed at
  // the next update.
  void setValue(float x);

  std::string label;
  DwellButton plus;
  DwellButton minus;
  int value = 0;
  float exactValue = 0.0f;
  int step = 1;
  int maximum = 10, minimum = 0;
  bool changed = false;
  bool disabled = false;
  bool wrap = false;
  bool pendingChange = false;
};

}  // namespace sorvane
