#include "ui/song_controls.h"

namespace sorvane {

namespace {

ButtonGroup seekRow(const ControlFactory& f, float y, const char* back, const char* backIcon, const char* forward,
                    const char* forwardIcon) {
  ButtonGroup row;
  row.init(0.861f, y, 0.14f, false, false);
  row.independent = true;
  for (auto [text, icon] : {std::pair{back, backIcon}, std::pair{forward, forwardIcon}}) {
    ButtonSpec b;
    b.text = text;
    b.icon = icon;
    b.size = 0.08f;
    b.momentary = true;
    row.add(f.button(b), f.ui());
  }
  return row;
}

}  // namespace

void SongControls::setup(const ControlFactory& f, int notesPerStep) {
  StepperSpec t;
  t.caption = "Tempo";
  t.minusX = t.plusX = 0.06f;
  t.minusY = 0.69f;
  t.plusY = 0.51f;
  t.size = 0.09f;
  t.value = 60;
  t.step = 5;
  t.maximum = 500;
  tempo = f.stepper(t);
  StepperSpec p;
  p.caption = "Progress";
  p.minusX = p.plusX = 0.95f;
  p.minusY = 0.38f;
  p.plusY = 0.2f;
  p.size = 0.09f;
  p.step = notesPerStep;
  p.maximum = 10000;
  progress = f.stepper(p);
  x5 = f.button({"x5", 0.95f, 0.56f, 0.08f});
  ButtonSpec jn{"Just New", 0.95f, 0.7f, 0.09f, "play.png"};
  jn.labelBelow = true;
  justNew = f.button(jn);
  ButtonSpec u{"Undo", 0.93f, 0.1f, 0.1f, "undo.png"};
  u.momentary = true;
  u.labelBelow = true;
  undo = f.button(u);
  undo.hidden = true;
  seek5 = seekRow(f, 0.35f, "-5 sec", "BK5.png", "+5 sec", "FW5.png");
  seek20 = seekRow(f, 0.47f, "-20 sec", "BK20.png", "+20 sec", "FW20.png");
}

void SongControls::update(UiContext& ui, CommandSink& out, int mode, bool locked) {
  if (!locked) {
    const int before = tempo.value;
    tempo.update(ui);
    if (tempo.changed && tempo.value != before) out.post(CommandKind::TempoStep, tempo.value - before);
  }
  if (mode != 0) {
    if (!locked) {
      progress.update(ui);
      if (progress.plus.fired) out.post(CommandKind::ProgressStep, 1);
      if (progress.minus.fired) out.post(CommandKind::ProgressStep, -1);
    }
    x5.update(ui);
    if (x5.fired) out.post(CommandKind::X5Set, x5.selected ? 1 : 0);
  }
  if (mode == 1) {
    undo.hidden = false;
    undo.update(ui);
    if (undo.fired) out.post(CommandKind::UndoNote);
  }
  if (mode == 2) {
    justNew.update(ui);
    if (justNew.fired) out.post(CommandKind::JustNew);
  }
  if (mode != 0) return;
  const struct {
    ButtonGroup* row;
    int ms;
  } rows[] = {{&seek5, 5000}, {&seek20, 20000}};
  for (const auto& r : rows) {
    r.row->update(ui);
    if (r.row->buttons[0].fired) out.post(CommandKind::Seek, -r.ms);
    if (r.row->buttons[1].fired) out.post(CommandKind::Seek, r.ms);
  }
}

void SongControls::draw(Graphics& g, const UiContext& ui, int mode) const {
  tempo.draw(g, ui);
  if (mode != 0) {
    progress.draw(g, ui);
    x5.draw(g, ui);
  }
  if (mode == 1) undo.draw(g, ui);
  if (mode == 2) justNew.draw(g, ui);
  if (mode != 0) return;
  seek5.draw(g, ui);
  seek20.draw(g, ui);
}

}  // namespace sorvane
