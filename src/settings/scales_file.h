#pragma once
// "scales.txt": the note layouts offered for free playing. After a header
// line, one record per line:
//   name,root,offset offset ...,start,semitones
// The key offsets are expanded to 36 entries, repeating the pattern one
// octave higher each time it is used up. A broken record is reported with its
// line and skipped; when no scale at all can be read a built-in major scale
// is used, so the instrument always has a layout. Setup only (main thread).

#include <string>
#include <vector>

#include "settings/config_messages.h"
#include "settings/key_layout.h"

namespace sorvane {

constexpr int kExpandedKeyCount = 36;
constexpr size_t kMaxScaleNameChars = 99;

// offsets[i mod n] + 12 x (i div n) for i < 36.
std::vector<int> expandOffsets(const std::vector<int>& offsets);

// The layout used when no scale could be read.
KeyLayout builtInMajorScale();

// Reads the text of a scales file; `file` names it in messages. Appends to
// `scales` and returns the number of records read.
int parseScales(const std::string& text, const std::string& file, std::vector<KeyLayout>* scales,
                ConfigMessages* messages);

// Reads resourceFolder + "scales.txt" (printing "\nno scales file found\n"
// when it is missing) and falls back to the built-in scale when nothing was
// read. Returns false when the built-in scale had to be used.
bool loadScales(const std::string& resourceFolder, std::vector<KeyLayout>* scales,
                ConfigMessages* messages);

}  // namespace sorvane
