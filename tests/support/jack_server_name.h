#pragma once
// The name of a private JACK server for a test. JACK keeps a few server
// slots in shared memory and frees a slot only when a server of the same
// name registers again, so a name that changes with every run (a pid) leaks
// a slot whenever a server dies without unregistering, until no server can
// start on the machine. The name is stable for a build folder and a test,
// and differs between build folders that may run tests at the same time.

#include <functional>
#include <string>

namespace sorvane::testing {

inline std::string jackServerName(const std::string& test) {
  const size_t tree = std::hash<std::string>{}(SORVANE_BINARY_DIR) % 100000;
  return "sorvane_" + test + "_" + std::to_string(tree);
}

}  // namespace sorvane::testing
