#pragma once

#include <string>

namespace sorvane {

// Versions of the window, font and picture libraries, for --version.
std::string guiLibraryVersions();

}  // namespace sorvane
