/*
 * Gives dwell players one centre button, plus a note button and a semitone button for each key,
 * all placed on the ring as fractions of the window. rebuild creates them and then calls place.
 * Each update, every button that takes part runs, and the first one to fire becomes the chosen key
 * through the selector. After kPlayMillis the choice is cleared, every button is deselected, and
 * the notes are reselected. takesPart is the one filter used both for running and for drawing.
 */
#include "instrument/note_dwell_buttons.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

float NoteDwellButtons::noteButtonSize() const {
  const LayoutGeometry& g = layout_.geometry();
  // The smaller of a quarter of the ring's relative thickness and 0.17 of the key angle, so the
  // button fits the ring in both directions.
  return std::min(0.25f * (g.outerRel - g.innerRel), 0.17f * g.keyAngle);
}

float NoteDwellButtons::centreButtonSize() const {
  return layout_.params.centreFactor * layout_.geometry().outerRel;
}

void NoteDwellButtons::rebuild(const UiContext& ctx, const uint32_t* dwellTime, const uint32_t* aliveTime,
                               Color colour) {
  DwellButtonSetup s;
  s.text = "";
  s.dwellTime = dwellTime;
  s.aliveTime = aliveTime;
  s.colorNormal = s.colorSelected = colour;
  s.momentary = true;
  auto make = [&] {
    DwellButton b;
    b.setup(s, ctx);
    b.alwaysLive = true;
    return b;
  };
  noteButtons.clear();
  semitoneButtons.clear();
  noteButtons.push_back(make());
  for (int k = 1; k <= layout_.keyCount(); ++k) {
    noteButtons.push_back(make());
    semitoneButtons.push_back(make());
  }
  place(ctx);
}

void NoteDwellButtons::place(const UiContext& ctx) {
  const LayoutGeometry& g = layout_.geometry();
  const float w = static_cast<float>(ctx.windowWidth), h = static_cast<float>(ctx.windowHeight);
  const float size = noteButtonSize();
  if (!noteButtons.empty()) {
    noteButtons[0].centreX = noteButtons[0].centreY = 0.5f;
    noteButtons[0].setSize(centreButtonSize(), ctx);
  }
  const float r = (g.innerRadius + g.outerRadius) / 2;
  for (size_t k = 1; k < noteButtons.size(); ++k) {
    const float phi = (k - 0.5f) * g.keyAngle + g.rotation;
    // Note buttons sit at the ring's middle radius over each key's centre. The pixel offsets are
    // divided by the window width and height to give fractions.
    noteButtons[k].centreX = 0.5f - std::cos(phi) * r / w;
    noteButtons[k].centreY = 0.5f + std::sin(phi) * r / h;
    noteButtons[k].setSize(size, ctx);
  }
  for (size_t i = 0; i < semitoneButtons.size(); ++i) {
    // Semitone button i sits on the outer circle at the far edge of key i + 1, at 0.7 of the note
    // button size.
    const float psi = (i + 1) * g.keyAngle + g.rotation;
    semitoneButtons[i].centreX = 0.5f - std::cos(psi) * g.outerRadius / w;
    semitoneButtons[i].centreY = 0.5f + std::sin(psi) * g.outerRadius / h;
    semitoneButtons[i].setSize(0.7f * size, ctx);
  }
}

bool NoteDwellButtons::takesPart(int keyIndex, const NoteButtonConditions& c) const {
  const bool memoryGame = c.practiceMode == ExerciseMode::MemoryGame;
  // In the memory game, the key just chosen sits out while the selector still holds a dwell key
  // other than rest.
  if (memoryGame && keyIndex == dwellChosenKey_ && selector_.dwellKey() != kRestKey) return false;
  if (keyIndex == kCentreKey) return c.replay || memoryGame;
  // A negative index is a semitone key, which takes part only with full-size mark 1.
  if (keyIndex < 0) return layout_.markOf(-keyIndex) == 1;
  return layout_.keyHasNote(keyIndex) && (layout_.keyIsUsed(keyIndex) || c.unscoredNow || !c.hideNotUsedNotes);
}

void NoteDwellButtons::choose(DwellButton& b, int keyIndex, UiContext& ctx) {
  b.selected = true;
  dwellChosenKey_ = keyIndex;
  choiceTime_ = ctx.clock->millis();
  selector_.chooseDwellKey(keyIndex);
  selector_.selectNotes(ctx.gazePoint.x, ctx.gazePoint.y);
}

void NoteDwellButtons::update(UiContext& ctx, const NoteButtonConditions& c) {
  if (!selector_.dwellNotesActive()) return;
  auto run = [&](DwellButton& b, int keyIndex) {
    if (!takesPart(keyIndex, c)) return;
    b.update(ctx);
    // selected stays set until the play-out ends, so a firing button cannot choose again before
    // then.
    if (b.fired && !b.selected) choose(b, keyIndex, ctx);
  };
  for (size_t k = 0; k < noteButtons.size(); ++k) run(noteButtons[k], static_cast<int>(k));
  for (size_t i = 0; i < semitoneButtons.size(); ++i) run(semitoneButtons[i], -static_cast<int>(i + 1));
  // choiceTime_ of -1 means nothing is playing out. Once more than 2000 ms have passed since the
  // choice, the key is released and the selection is redone from the current gaze.
  if (choiceTime_ >= 0 && ctx.clock->millis() - choiceTime_ > kPlayMillis) {
    choiceTime_ = -1;
    selector_.clearDwellKey();
    for (DwellButton& b : noteButtons) b.selected = false;
    for (DwellButton& b : semitoneButtons) b.selected = false;
    selector_.selectNotes(ctx.gazePoint.x, ctx.gazePoint.y);
  }
}

void NoteDwellButtons::drawNoteButtons(Graphics& g, const UiContext& ctx, const NoteButtonConditions& c) const {
  if (!selector_.dwellNotesActive()) return;
  for (size_t k = 1; k < noteButtons.size(); ++k) {
    if (takesPart(static_cast<int>(k), c)) noteButtons[k].draw(g, ctx);
  }
}

void NoteDwellButtons::drawCentreButton(Graphics& g, const UiContext& ctx, const NoteButtonConditions& c) const {
  if (selector_.dwellNotesActive() && !noteButtons.empty() && takesPart(kCentreKey, c)) noteButtons[0].draw(g, ctx);
}

void NoteDwellButtons::drawSemitoneButtons(Graphics& g, const UiContext& ctx, const NoteButtonConditions& c) const {
  if (!selector_.dwellNotesActive()) return;
  for (size_t i = 0; i < semitoneButtons.size(); ++i) {
    if (takesPart(-static_cast<int>(i + 1), c)) semitoneButtons[i].draw(g, ctx);
  }
}

}  // namespace sorvane
