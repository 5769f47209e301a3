#pragma once
// `sorvane inspect` for the settings files: "SorvaneSettings.dat" (every
// field of the record and the locked names) and "scales.txt", "chords.txt",
// "settings.txt" (what was read and what was reported).

#include <ostream>
#include <string>

#include "cli/inspect.h"

namespace sorvane {

bool isParameterFile(const std::string& path);  // "SorvaneSettings.dat" or any *.dat
bool isConfigTextFile(const std::string& path);  // scales.txt, chords.txt, settings.txt

int inspectParameterFile(const InspectOptions& opt, std::ostream& out, std::ostream& err);
int inspectConfigTextFile(const InspectOptions& opt, std::ostream& out, std::ostream& err);

}  // namespace sorvane
