#pragma once
// File names made from names the user or a file gives (SoundFont presets,
// song files): one path component that every system accepts.

#include <string>

namespace sorvane {

// A name that is safe as one file name: path separators, control characters
// and the characters other systems refuse become '_', leading dots, dashes
// and spaces and trailing dots and spaces are dropped; empty when nothing is
// left (the caller picks another name).
std::string safeInstrumentName(const std::string& name);

}  // namespace sorvane
