/*
 * Builds the per-key state from the first layout and the melody: clearKeyState sizes both arrays
 * to n and marks the gap semitones, markEntryKey activates a key or, for a negative index, its
 * semitone, and buildKeyState runs the two over every melody entry.
 */
#include "songs/key_state.h"

namespace sorvane {

void clearKeyState(KeyState& ks, size_t n, const std::vector<KeyLayout>& layouts, bool activeAllNotes) {
  ks.used.assign(n, false);
  ks.semitoneMarker.assign(n, 0);
  ks.semitonesUsed = false;
  if (layouts.empty()) return;
  const std::vector<int>& o = layouts.front().offsets;
  // A gap above 1 between neighbouring offsets marks the key above it: offsets {0, 2, 3} set
  // marker 1 only.
  for (size_t p = 0; p + 1 < o.size() && p + 1 < n; ++p)
    if (o[p + 1] - o[p] > 1) ks.semitoneMarker[p + 1] = activeAllNotes ? 1 : 2;
}

void markEntryKey(KeyState& ks, int k) {
  const int n = static_cast<int>(ks.used.size());
  if (k == kRestKey || k >= n || -k >= n) return;
  if (k >= 0) {
    ks.used[static_cast<size_t>(k)] = true;
  } else {
    ks.semitoneMarker[static_cast<size_t>(-k)] = 1;
    ks.semitonesUsed = true;
  }
}

void buildKeyState(KeyState& ks, size_t n, const std::vector<KeyLayout>& layouts, std::vector<ExerciseNote>& melody,
                   bool activeAllNotes) {
  clearKeyState(ks, n, layouts, activeAllNotes);
  for (ExerciseNote& note : melody) {
    if (note.phraseMark == 2) note.phraseMark = 1;
    markEntryKey(ks, note.keyIndex);
  }
  if (activeAllNotes) ks.used.assign(n, true);
}

}  // namespace sorvane
