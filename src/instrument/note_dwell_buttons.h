#pragma once
// Dwell buttons on the keys, the semitone keys and the centre for players who
// play by dwell ("Dwell Time;Notes", and the memory game): a key sounds only
// when its button fires, for 2 s, and is then released. Note selection does
// the playing; this class decides which key is chosen and when.
//
// Owned by the application object next to the layout and the selector. Main
// thread only: rebuild() after N changes and at set-up, place() every update
// after the geometry, update() in update while dwell-notes mode is active,
// and the draw calls where the keyboard draws its buttons.

#include <cstdint>
#include <vector>

#include "instrument/note_layout.h"
#include "instrument/note_selection.h"
#include "platform/graphics.h"
#include "ui/dwell_button.h"
#include "ui/ui_context.h"

namespace sorvane {

// The inputs that decide which buttons take part this frame.
struct NoteButtonConditions {
  bool hideNotUsedNotes = false;
  bool unscoredNow = false;
  bool replay = false;   // "Replay Same Note ON/OFF"
  ExerciseMode practiceMode = ExerciseMode::PlayWithRhythm;
};

class NoteDwellButtons {
 public:
  static constexpr int64_t kPlayMillis = 2000;

  NoteDwellButtons(const NoteLayout& layout, NoteSelector& selector) : layout_(layout), selector_(selector) {}

  // Recreates the centre button, and for k = 1..N the note and the semitone button.
  void rebuild(const UiContext& ctx, const uint32_t* dwellTime, const uint32_t* aliveTime, Color colour);
  // Moves and sizes every button to its key (fractions of the window).
  void place(const UiContext& ctx);
  // Runs the buttons and the 2 s play-out; calls selectNotes() on a choice
  // and at the end of the play-out.
  void update(UiContext& ctx, const NoteButtonConditions& c);

  void drawNoteButtons(Graphics& g, const UiContext& ctx, const NoteButtonConditions& c) const;
  void drawCentreButton(Graphics& g, const UiContext& ctx, const NoteButtonConditions& c) const;
  void drawSemitoneButtons(Graphics& g, const UiContext& ctx, const NoteButtonConditions& c) const;

  // Sizes as fractions of the reference length.
  float noteButtonSize() const;
  float centreButtonSize() const;

  int dwellChosenKey() const { return dwellChosenKey_; }

  std::vector<DwellButton> noteButtons;      // [0] centre, [k] key k
  std::vector<DwellButton> semitoneButtons;  // [k - 1] semitone key k

 private:
  bool takesPart(int keyIndex, const NoteButtonConditions& c) const;
  void choose(DwellButton& b, int keyIndex, UiContext& ctx);

  const NoteLayout& layout_;
  NoteSelector& selector_;
  int dwellChosenKey_ = 0;
  int64_t choiceTime_ = -1;  // milliseconds of the last choice; -1 once played out
};

}  // namespace sorvane
