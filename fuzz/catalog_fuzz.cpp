// Fuzzes the instrument catalog readers ("sounds.txt" and "sounds.xml"):
// no crash, and never more than 49 entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sound/instrument_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto quiet = [](const std::string&) {};
  sorvane::InstrumentCatalog txt;
  txt.loadTxtText(text, "/r/", "sounds.txt", quiet);
  sorvane::InstrumentCatalog xml;
  xml.loadXmlText(text, "/r/", "sounds.xml", quiet);
  if (txt.size() > sorvane::InstrumentCatalog::kMaxEntries ||
      xml.size() > sorvane::InstrumentCatalog::kMaxEntries)
    std::abort();
  return 0;
}
