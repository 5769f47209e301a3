// Fuzzes the import of "SorvaneSettings.dat": no crash, no huge allocation,
// and whatever was accepted writes out as a file that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "settings/persisted_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sorvane::PersistedParameters p;
  if (!p.decode(data, size)) return 0;
  std::vector<uint8_t> again = p.encode();
  if (again.size() > size) std::abort();
  sorvane::PersistedParameters q;
  if (!q.decode(again.data(), again.size())) std::abort();
  if (q.encode() != again || q.lockedButtons != p.lockedButtons) std::abort();
  return 0;
}
