#pragma once
// Shared records of the keyboard: one arrangement of the circular keyboard
// (a scale of "scales.txt", the free-play layout, or a layout of an exercise)
// and one chord of an exercise's chord list. Plain values; copy freely.

#include <string>
#include <vector>

namespace sorvane {

struct KeyLayout {
  std::string name;          // empty for exercises
  int root = 60;             // MIDI note of offset 0
  std::vector<int> offsets;  // semitones above root, one per key in key order; -1 marks a chord key
  float start = 0.0f;        // position in quarter notes within the metronome loop (exercises only)
  bool semitonesAllowed = false;
};

struct ChordDef {
  std::string name;
  std::vector<int> notes;  // MIDI notes
  int triggerNote = -1;    // a melody note equal to it is played as this chord's key; -1 none
};

// Key index: 0 the centre area, 1..n key n, -k the semitone key between key k
// and k + 1, kRestKey the rest area at the right edge.
constexpr int kCentreKey = 0;
constexpr int kRestKey = 1000;

}  // namespace sorvane
