/*
 * Turns plain specs into set-up controls, filling in from the factory's ButtonLook the shared
 * dwell and alive pointers and the two colours, and loading icons by joining the icon folder to a
 * file name.
 */
#include "ui/control_factory.h"

namespace sorvane {

// Builds a throwaway factory whose icon folder is empty, so iconPath is handed to loadImage as it
// stands rather than under a folder.
DwellButton makeIconButton(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& text,
                           float x, float y, float size, const std::string& iconPath, int soundNumber) {
  ButtonSpec spec{text, x, y, size, iconPath};
  spec.momentary = true;
  spec.sound = soundNumber;
  return ControlFactory(g, ui, look, "").button(spec);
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
  // An empty iconOff leaves iconNotSelected unloaded, and setup then uses the selected icon in
  // both states.
  if (!spec.icon.empty()) s.iconSelected = icon(spec.icon);
  if (!spec.iconOff.empty()) s.iconNotSelected = icon(spec.iconOff);
  DwellButton b;
  b.setup(s, ui_);
  // Set after setup, because setup clears labelBelowIcon.
  b.labelBelowIcon = spec.labelBelow;
  return b;
}

ValueStepper ControlFactory::leftStepper(const char* caption, float y, int value, int minimum, int maximum) const {
  StepperSpec s;
  s.caption = caption;
  s.minusX = 0.05f;
  s.plusX = 0.14f;
  s.minusY = s.plusY = y;
  s.value = value;
  s.minimum = minimum;
  s.maximum = maximum;
  return stepper(s);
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
  // Every stepper gets sound 1 and the plus.png and minus.png icons from the factory's folder;
  // StepperSpec has no field for either.
  s.soundNumber = 1;
  s.plusIcon = icon("plus.png");
  s.minusIcon = icon("minus.png");
  ValueStepper v;
  v.init(s, ui_);
  return v;
}

}  // namespace sorvane
