#pragma once
// Note names and note colours of the keyboard, and the spelling of one
// frame's key labels. Pure functions, any thread.

#include <string>
#include <vector>

#include "platform/graphics.h"

namespace sorvane {

enum class Notation { Off = 0, DoReMi = 1, Abc = 2 };  // "Notation;OFF", "Notation;DoReMi", "Notation;ABC"

// "DO".."SI" or "C".."B"; "." with notation off; " " for a negative note
// that is not a multiple of 12.
std::string noteName(int note, Notation notation);

// Colours of the pitch classes (settings keys "color_do" .. "color_si") and
// the background ("backgroundcolor"), with their defaults.
struct NoteColours {
  Color pitch[12] = {{255, 0, 0},   {136, 0, 0},   {255, 134, 0}, {191, 131, 64},
                     {255, 255, 0}, {0, 255, 0},   {136, 136, 0}, {0, 255, 255},
                     {0, 0, 128},   {0, 0, 255},   {255, 119, 193}, {136, 0, 136}};
  Color background{0, 0, 0};
  Color of(int note) const { return pitch[((note % 12) + 12) % 12]; }
};

// One key's label before spelling: its text and, for a note label, the note.
struct KeyLabel {
  std::string text;
  int note = 0;
  bool isNote = false;
};

// Flat spelling of one frame's labels: once a sharp note label begins with
// the letter of the previous key's label (a space before key 1), every sharp
// note label of the frame becomes the next note's name + "b" (C# -> Db),
// unless the song's key is written with sharps.
void spellWithFlats(std::vector<KeyLabel>& labels, Notation notation, bool keySignatureSharps);

}  // namespace sorvane
