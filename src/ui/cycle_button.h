#pragma once
// A dwell button that steps through a list of option labels: each firing
// advances the option index by one, wrapping. Its name in the locked-button
// list is its first option. `changed` is true for the update in which it
// fired. Main thread only.

#include <string>
#include <vector>

#include "ui/dwell_button.h"

namespace sorvane {

struct CycleButtonSetup {
  float centreX = 0.5f, centreY = 0.5f;
  float size = 0.1f;
  const uint32_t* dwellTime = nullptr;
  const uint32_t* aliveTime = nullptr;
  int index = 0;
  Color color{255, 255, 255};
  std::vector<std::string> options;  // ';' separates lines within an option
  int soundNumber = 0;
};

class CycleButton {
 public:
  void init(const CycleButtonSetup& s, const UiContext& ctx);
  void update(UiContext& ctx);
  void draw(Graphics& g, const UiContext& ctx) const;
  void setIndex(int i);

  const std::string& currentOption() const;

  std::vector<std::string> options;
  int optionIndex = 0;
  Color color{255, 255, 255};
  bool changed = false;
  // Timing, gaze, click and lock handling; its hidden, locked and clickOnly
  // fields are the cycle's own.
  DwellButton button;
};

}  // namespace sorvane
