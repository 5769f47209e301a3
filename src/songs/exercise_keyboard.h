#pragma once
// The keyboard a loaded exercise asks for: its layouts, the offsets chord
// tones are built from, which keys and semitone keys are active, the
// rotation, the chords toggles of text exercises and the key signature of
// the note names. A plain value computed from the loaded records; the
// application copies it into its NoteLayout and toggles on the main thread.

#include <vector>

#include "songs/exercise_data.h"
#include "songs/exercise_loader.h"

namespace sorvane {

struct ExerciseKeyboard {
  std::vector<KeyLayout> layouts;
  std::vector<ChordDef> chords;      // key k <= chords.size() stands for chord k
  std::vector<int> chordScale;       // offsets for added chord tones (the diatonic notes)
  int keyCount = 0;
  int transpose = 0;
  int firstNote = 0;
  std::vector<bool> keyUsed;         // keyCount + 1 entries, [0] the centre
  std::vector<unsigned> semitoneMark;  // 0 none, 1 playable, 2 dimmed
  bool semitonesOn = false;          // the exercise has semitone keys to show
  bool unscored = false;             // the unscored-now flag starts clear
  bool rotated = false;              // "rotate90"
  float rotation = 0.0f;             // radians
  bool chordsToggle = false;         // "chords" (text exercises set it)
  bool powerChords = false;          // "Power;Chords"
  bool keySignatureSharps = false;   // sharp names for songs in sharp keys
};

ExerciseKeyboard exerciseKeyboard(const Exercise& exercise, const ExerciseSettings& settings,
                                  const ExerciseParameters& params);

}  // namespace sorvane
