/*
 * Keeps the parameters page's controls in step with a ParameterRecord and turns their changes into
 * commands: setup builds the controls from the record, follow pushes record values back into them,
 * and update posts one command for each control that changed this frame, for the dispatcher to
 * apply.
 */
#include "ui/parameters_page.h"

#include "ui/scale_list.h"

namespace sorvane {

void ParametersPage::setup(const ControlFactory& f, const std::vector<KeyLayout>& scales,
                           const std::vector<ChordSet>& chordSets, const ParameterRecord& r) {
  transpose = f.leftStepper("transpose", 0.5f, r.transpose, -127, 127);
  size = f.leftStepper("size", 0.66f, r.numberOfKeys, 1, kMaxKeyCount);
  firstNote = f.leftStepper("first note", 0.82f, r.firstNote, 0, kLastFirstNote);
  // With wrap, plus on first note 6 gives 0 and minus on 0 gives 6.
  firstNote.wrap = true;
  DwellButtonSetup style;
  style.dwellTime = f.look().dwellTime;
  style.aliveTime = f.look().aliveTime;
  style.colorNormal = f.look().normal;
  style.colorSelected = f.look().selected;
  style.soundNumber = 1;
  buildScaleList(scaleList, scales, chordSets, style, f.ui());
  ButtonSpec b;
  b.text = "semitones";
  b.x = 0.8f;
  b.y = 0.11f;
  b.size = 0.09f;
  b.selected = r.semitonesShown;
  semitones = f.button(b);
}

void ParametersPage::follow(const ParameterRecord& r) {
  // setValue only marks each stepper pending, so the next update posts the record's values back as
  // commands; semitones is set directly and posts nothing.
  transpose.setValue(static_cast<float>(r.transpose));
  size.setValue(static_cast<float>(r.numberOfKeys));
  firstNote.setValue(static_cast<float>(r.firstNote));
  semitones.selected = r.semitonesShown;
}

void ParametersPage::update(UiContext& ui, CommandSink& out, bool scaleSelected, bool semitonesAllowed) {
  transpose.update(ui);
  if (transpose.changed) out.post(CommandKind::TransposeSet, transpose.value);
  size.update(ui);
  if (size.changed) out.post(CommandKind::KeyCountSet, size.value);
  // While a chord set is chosen, first note is neither updated nor drawn, so a change that follow
  // left pending is posted at the first update after a scale is chosen.
  if (scaleSelected) {
    firstNote.update(ui);
    if (firstNote.changed) out.post(CommandKind::FirstNoteSet, firstNote.value);
  }
  scaleList.update(ui);
  if (scaleList.changed) out.post(CommandKind::ScaleChosen, scaleList.selectedIndex);
  if (semitonesAllowed) {
    semitones.update(ui);
    if (semitones.fired) out.post(CommandKind::SemitonesSet, semitones.selected ? 1 : 0);
  }
}

void ParametersPage::draw(Graphics& g, const UiContext& ui, bool scaleSelected, bool semitonesAllowed) const {
  transpose.draw(g, ui);
  size.draw(g, ui);
  if (scaleSelected) firstNote.draw(g, ui);
  scaleList.draw(g, ui);
  if (semitonesAllowed) semitones.draw(g, ui);
}

}  // namespace sorvane
