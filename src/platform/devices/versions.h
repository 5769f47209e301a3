#pragma once

#include <string>

namespace sorvane {

// Versions of the device libraries, for --version.
std::string deviceLibraryVersions();

}  // namespace sorvane
