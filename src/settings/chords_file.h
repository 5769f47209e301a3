#pragma once
// "chords.txt": chord sets offered in the scale list after the scales. One
// set per line:
//   SetName,ChordName n n n,ChordName n n n
// A line starting with '#' is a comment, copied to the log. A set without
// chords adds nothing; a broken chord is reported with its line and dropped.
// Setup only (main thread).

#include <string>
#include <vector>

#include "settings/config_messages.h"

namespace sorvane {

struct Chord {
  std::string name;
  std::vector<int> notes;
};

struct ChordSet {
  std::string name;
  std::vector<Chord> chords;
};

// Appends the sets read from `text` (named `file` in messages); returns how
// many were read.
int parseChords(const std::string& text, const std::string& file, std::vector<ChordSet>* sets,
                ConfigMessages* messages);

// Reads resourceFolder + "chords.txt"; prints "\nno chord file found\n" when
// it is missing. False when the file is missing.
bool loadChords(const std::string& resourceFolder, std::vector<ChordSet>* sets, ConfigMessages* messages);

}  // namespace sorvane
