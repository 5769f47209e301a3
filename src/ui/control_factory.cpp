#include "ui/control_factory.h"

namespace sorvane {

DwellButton makeIconButton(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& text,
                           float x, float y, float size, const std::string& iconPath, int soundNumber) {
  DwellButtonSetup s;
  s.text = text;
  s.centreX = x;
  s.centreY = y;
  s.size = size;
  s.dwellTime = look.dwellTime;
  s.aliveTime = look.aliveTime;
  s.colorNormal = look.normal;
  s.colorSelected = look.selected;
  s.momentary = true;
  s.soundNumber = soundNumber;
  if (!iconPath.empty()) s.iconSelected = g.loadImage(iconPath);
  DwellButton b;
  b.setup(s, ui);
  return b;
}

DwellButton ControlFactory::button(const ButtonSpec& spec) const {
  DwellButtonSetup s;
  s.text = spec.text;
  s.centreX = spec.x;
  s.centreY = spec.y;
  s.size = spec.size;
  s.dwellTime = look_.dwellTime;
  s.aliveTime = look_.aliveTime;
  s.colorNormal = look_.normal;
  s.colorSelected = look_.selected;
  s.momentary = spec.momentary;
  s.soundNumber = spec.sound;
  s.selected = spec.selected;
  if (!spec.icon.empty()) s.iconSelected = icon(spec.icon);
  if (!spec.iconOff.empty()) s.iconNotSelected = icon(spec.iconOff);
  DwellButton b;
  b.setup(s, ui_);
  b.labelBelowIcon = spec.labelBelow;
  return b;
}

ValueStepper ControlFactory::stepper(const StepperSpec& spec) const {
  ValueStepperSetup s;
  s.caption = spec.caption;
  s.value = spec.value;
  s.minimum = spec.minimum;
  s.maximum = spec.maximum;
  s.step = spec.step;
  s.plusX = spec.plusX;
  s.plusY = spec.plusY;
  s.minusX = spec.minusX;
  s.minusY = spec.minusY;
  s.size = spec.size;
  s.dwellTime = look_.dwellTime;
  s.aliveTime = look_.aliveTime;
  s.colorNormal = look_.normal;
  s.colorSelected = look_.selected;
  s.soundNumber = 1;
  s.plusIcon = icon("plus.png");
  s.minusIcon = icon("minus.png");
  ValueStepper v;
  v.init(s, ui_);
  return v;
}

}  // namespace sorvane
