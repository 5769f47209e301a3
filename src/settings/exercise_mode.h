#pragma once
// The three ways of practising a song. A leaf kept low in the folder order
// because note output (midi/), the song controls (ui/), note selection
// (instrument/) and the song session (songs/) all branch on it; the numbers
// are the order of the catalog's mode buttons.

namespace sorvane {

enum class ExerciseMode { PlayWithRhythm = 0, PracticeWithoutRhythm = 1, MemoryGame = 2 };

}  // namespace sorvane
