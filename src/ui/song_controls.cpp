#include "ui/song_controls.h"

namespace sorvane {

namespace {

// A row of two seek buttons, back on the left and forward on the right; the
// places are fixed (not laid out), so the rows keep clear of the other
// controls and of the rest area between them.
ButtonGroup seekRow(const ControlFactory& f, float y, float backX, const char* back, const char* backIcon,
                    const char* forward, const char* forwardIcon) {
  ButtonGroup row;
  row.init(0.861f, y, 0.14f, false, false);
  row.independent = true;
  for (auto [text, icon] : {std::pair{back, backIcon}, std::pair{forward, forwardIcon}}) {
    ButtonSpec b;
    b.text = text;
    b.icon = icon;
    b.size = 0.075f;
    b.momentary = true;
    row.add(f.button(b), f.ui());
  }
  row.buttons[0].centreX = backX;
  row.buttons[1].centreX = 0.95f;
  for (DwellButton& b : row.buttons) {
    b.centreY = y;
    b.setSize(0.075f, f.ui());
  }
  return row;
}

}  // namespace

void SongControls::setup(const ControlFactory& f, int notesPerStep) {
  StepperSpec t;
  t.caption = "Tempo";
  // Side by side below the left rest area, above "Catalog" and "Options".
  t.minusX = 0.055f;
  t.plusX = 0.165f;
  t.minusY = t.plusY = 0.7f;
  t.size = 0.075f;
  t.value = 60;
  t.step = 5;
  t.maximum = 500;
  tempo = f.stepper(t);
  StepperSpec p;
  p.caption = "Progress";
  // The right side, top to bottom: Undo and Progress+, x5 and Progress-
  // (both above the right rest area), Just New or Hide Buttons and the octave
  // buttons below it; the information text keeps the top corner.
  p.minusX = p.plusX = 0.95f;
  p.minusY = 0.415f;
  p.plusY = 0.26f;
  p.size = 0.075f;
  p.step = notesPerStep;
  p.maximum = 10000;
  progress = f.stepper(p);
  x5 = f.button({"x5", 0.86f, 0.42f, 0.075f});
  ButtonSpec jn{"Just New", 0.85f, 0.74f, 0.08f, "play.png"};
  jn.labelBelow = true;
  justNew = f.button(jn);
  ButtonSpec u{"Undo", 0.85f, 0.26f, 0.08f, "undo.png"};
  u.momentary = true;
  u.labelBelow = true;
  undo = f.button(u);
  undo.hidden = true;
  seek5 = seekRow(f, 0.26f, 0.85f, "-5 sec", "BK5.png", "+5 sec", "FW5.png");
  seek20 = seekRow(f, 0.415f, 0.86f, "-20 sec", "BK20.png", "+20 sec", "FW20.png");
}

void SongControls::update(UiContext& ui, CommandSink& out, ExerciseMode mode, bool locked, bool tempoOffered) {
  if (!locked && tempoOffered) {
    const int before = tempo.value;
    tempo.update(ui);
    if (tempo.changed && tempo.value != before) out.post(CommandKind::TempoStep, tempo.value - before);
  }
  if (mode != ExerciseMode::PlayWithRhythm) {
    if (!locked) {
      progress.update(ui);
      if (progress.plus.fired) out.post(CommandKind::ProgressStep, 1);
      if (progress.minus.fired) out.post(CommandKind::ProgressStep, -1);
    }
    x5.update(ui);
    if (x5.fired) out.post(CommandKind::X5Set, x5.selected ? 1 : 0);
  }
  if (mode == ExerciseMode::PracticeWithoutRhythm) {
    undo.hidden = false;
    undo.update(ui);
    if (undo.fired) out.post(CommandKind::UndoNote);
  }
  if (mode == ExerciseMode::MemoryGame) {
    justNew.update(ui);
    if (justNew.fired) out.post(CommandKind::JustNew);
  }
  if (mode != ExerciseMode::PlayWithRhythm) return;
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

void SongControls::draw(Graphics& g, const UiContext& ui, ExerciseMode mode, bool tempoOffered) const {
  if (tempoOffered) tempo.draw(g, ui);
  if (mode != ExerciseMode::PlayWithRhythm) {
    progress.draw(g, ui);
    x5.draw(g, ui);
  }
  if (mode == ExerciseMode::PracticeWithoutRhythm) undo.draw(g, ui);
  if (mode == ExerciseMode::MemoryGame) justNew.draw(g, ui);
  if (mode != ExerciseMode::PlayWithRhythm) return;
  seek5.draw(g, ui);
  seek20.draw(g, ui);
}

}  // namespace sorvane
