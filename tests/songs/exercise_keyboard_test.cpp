// The keyboard a loaded exercise asks for.

#include "songs/exercise_keyboard.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(ExerciseKeyboard, CarriesRotationChordsAndKeySignature) {
  Exercise ex;
  ex.layouts = {KeyLayout{"", 55, {0, 2, 4, 5, 7, 9, 11}, 0, true}};
  // Key 3 is used and carries the only nonzero semitone marker, which is why semitonesOn is
  // expected true below.
  ex.keyState.used = {true, true, false, true, false, false, false, false};
  ex.keyState.semitoneMarker = {0, 0, 0, 2, 0, 0, 0, 0};
  ExerciseSettings set;
  set.rotate = true;
  set.rotationAngle = 4.71238898038469f;
  set.chordsPresent = true;
  set.chords = {ChordDef{"G", {55, 59, 62}, 55}};
  set.diatonicNotes = {0, 2, 4, 5, 7, 9, 11, 12};
  ExerciseParameters par;
  par.numberOfKeys = 7;
  par.chordsToggle = true;
  struct Case {
    Accidentals accidentals;
    bool sharps;
  } cases[] = {{Accidentals::Sharps, true}, {Accidentals::Flats, false}, {Accidentals::Unknown, false}};
  for (const Case& c : cases) {
    set.accidentals = c.accidentals;
    // For each accidental setting, the rotation, the chords and their toggle, the diatonic notes
    // as chord scale, and the used keys are expected to pass through unchanged.
    const ExerciseKeyboard k = exerciseKeyboard(ex, set, par);
    EXPECT_EQ(k.keySignatureSharps, c.sharps);
    EXPECT_TRUE(k.rotated);
    EXPECT_FLOAT_EQ(k.rotation, 4.71238898038469f);
    ASSERT_EQ(k.chords.size(), 1u);
    EXPECT_TRUE(k.chordsToggle);
    EXPECT_EQ(k.chordScale, set.diatonicNotes);
    EXPECT_TRUE(k.semitonesOn);  // one dimmed semitone key is shown
    EXPECT_EQ(k.keyUsed, ex.keyState.used);
  }
}

}  // namespace
}  // namespace sorvane
