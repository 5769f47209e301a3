#include "ui/main_screen.h"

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

void MainScreen::setup(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& iconDir) {
  catalog_ = makeIconButton(g, ui, look, "Catalog", 0.06f, 0.89f, 0.1f, iconDir + "catalog.png", 2);
}

void MainScreen::update(UiContext& ui, CommandSink& out) {
  catalog_.update(ui);
  if (catalog_.fired) {
    Command c;
    c.kind = CommandKind::OpenPage;
    c.source = CommandSource::Dwell;
    c.text = "catalog";
    out.post(std::move(c));
  }
}

void MainScreen::draw(Graphics& g, const UiContext& ui) const { catalog_.draw(g, ui); }

}  // namespace sorvane
