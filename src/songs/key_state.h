#pragma once
// Which keys an exercise makes active: built at load, again at each run
// start, and narrowed to one phrase when a phrase begins. Plain functions on
// the records; the caller owns the thread.

#include <cstddef>
#include <vector>

#include "songs/exercise_data.h"

namespace sorvane {

// `n` entries (keys + 1), no key used; the semitone key in each gap of the
// first layout shown dimmed (2), or playable (1) with activeAllNotes.
void clearKeyState(KeyState& ks, size_t n, const std::vector<KeyLayout>& layouts, bool activeAllNotes);
// Makes the key of a melody entry active (a rest, or a key beyond the list, changes nothing).
void markEntryKey(KeyState& ks, int keyIndex);
// The key state of the whole melody; phrases reached (mark 2) start again (1).
void buildKeyState(KeyState& ks, size_t n, const std::vector<KeyLayout>& layouts, std::vector<ExerciseNote>& melody,
                   bool activeAllNotes);

}  // namespace sorvane
