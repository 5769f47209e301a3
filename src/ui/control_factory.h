#pragma once
// Builds the screens' controls with the shared look: the dwell and alive
// times every button points at, the colours of "settings.txt", and the icons
// of the resource folder. Pages use one factory during their setup.
//
// Threads: [main] only (setup).

#include <string>

#include "ui/dwell_button.h"
#include "ui/value_stepper.h"

namespace sorvane {

struct ButtonLook {
  const uint32_t* dwellTime = nullptr;  // shared microseconds
  const uint32_t* aliveTime = nullptr;
  Color normal{255, 255, 255};
  Color selected{255, 255, 255};
};

// A momentary button with an icon, as the screens use them.
DwellButton makeIconButton(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& text,
                           float x, float y, float size, const std::string& iconPath, int soundNumber = 1);

struct ButtonSpec {
  ButtonSpec() = default;
  ButtonSpec(std::string t, float cx, float cy, float sz, std::string on = {}, std::string off = {})
      : text(std::move(t)), x(cx), y(cy), size(sz), icon(std::move(on)), iconOff(std::move(off)) {}

  std::string text;
  float x = 0.5f, y = 0.5f, size = 0.1f;
  std::string icon;          // file in the icon folder; empty: none
  std::string iconOff;       // shown while not selected; empty: the same icon
  bool momentary = false;
  int sound = 1;
  bool labelBelow = false;
  bool selected = false;
};

struct StepperSpec {
  std::string caption;
  float minusX = 0, minusY = 0, plusX = 0, plusY = 0, size = 0.075f;
  int value = 0, minimum = 0, maximum = 10, step = 1;
};

class ControlFactory {
 public:
  ControlFactory(Graphics& g, const UiContext& ui, ButtonLook look, std::string iconDir)
      : g_(g), ui_(ui), look_(look), iconDir_(std::move(iconDir)) {}

  DwellButton button(const ButtonSpec& s) const;
  ValueStepper stepper(const StepperSpec& s) const;
  // A stepper of the left column (minus at x 0.05, plus at x 0.14, size 0.075).
  ValueStepper leftStepper(const char* caption, float y, int value, int minimum, int maximum) const;
  ImageHandle icon(const std::string& file) const { return g_.loadImage(iconDir_ + file); }
  ImageHandle image(const std::string& path) const { return g_.loadImage(path); }
  const ButtonLook& look() const { return look_; }
  const UiContext& ui() const { return ui_; }
  const std::string& iconDir() const { return iconDir_; }

 private:
  Graphics& g_;
  const UiContext& ui_;
  ButtonLook look_;
  std::string iconDir_;
};

}  // namespace sorvane
