#include "songs/exercise_keyboard.h"

#include <algorithm>

namespace sorvane {

ExerciseKeyboard exerciseKeyboard(const Exercise& exercise, const ExerciseSettings& settings,
                                  const ExerciseParameters& params) {
  ExerciseKeyboard k;
  k.layouts = exercise.layouts;
  k.chords = settings.chordsPresent ? settings.chords : std::vector<ChordDef>{};
  k.chordScale = settings.diatonicNotes;
  // Without a diatonic list the layout's own offsets give the chord tones, as in free play.
  if (k.chordScale.empty() && !k.layouts.empty()) k.chordScale = k.layouts.front().offsets;
  k.keyCount = params.numberOfKeys;
  k.transpose = params.transpose;
  k.firstNote = params.firstNote;
  k.keyUsed = exercise.keyState.used;
  k.semitoneMark.assign(exercise.keyState.semitoneMarker.begin(), exercise.keyState.semitoneMarker.end());
  const size_t n = static_cast<size_t>(std::max(k.keyCount, 0)) + 1;
  // The key state was built for this key count; keep the lists the length the layout needs.
  k.keyUsed.resize(n, false);
  k.semitoneMark.resize(n, 0);
  k.semitonesOn = std::any_of(k.semitoneMark.begin(), k.semitoneMark.end(), [](unsigned m) { return m != 0; });
  k.rotated = settings.rotate;
  k.rotation = settings.rotationAngle;
  k.chordsToggle = params.chordsToggle;
  k.powerChords = params.powerChords;
  k.keySignatureSharps = settings.accidentals == Accidentals::Sharps;
  return k;
}

}  // namespace sorvane
