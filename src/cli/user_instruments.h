#pragma once
// The user's instrument library in the user data folder, laid out like the
// resource folder: "Instruments/<name>/<name>.sfz" with its "samples/",
// "icons/<name>.png" and the catalog "sounds.xml". Written by
// `sorvane import-sf2`; the instrument catalog reads it after the shipped one.

#include <string>
#include <vector>

#include "sound/instrument_catalog.h"

namespace sorvane {

// The catalog text with `entries` added before the closing "</instruments>"
// of `existing` (a new catalog when `existing` is empty); each names the file
// of its iconPath as its icon. False when `existing` has no closing tag, so a
// file the user edited is never replaced by a guess.
bool appendCatalogEntries(const std::string& existing, const std::vector<InstrumentEntry>& entries,
                          std::string* out);
std::string xmlEscaped(const std::string& text);
// The catalog text without the "<sound>" entries named `name`; the rest,
// the user's own comments and layout included, is kept byte for byte.
std::string removeCatalogEntry(const std::string& text, const std::string& name);

// Copies the SFZ `sfzPath` into folder `toDir` as `sfzName`, with every
// sample it names copied into `toDir`/samples/ and its "sample=" lines
// pointing there. Samples must lie under `root` (the conversion's folder).
// The key range of its regions goes to lowKey/highKey. False with `error`.
struct CopiedInstrument {
  int samples = 0;
  int lowKey = 127, highKey = 0;
};
bool copySfzWithSamples(const std::string& sfzPath, const std::string& root,
                        const std::string& toDir, const std::string& sfzName,
                        CopiedInstrument* copied, std::string* error);

// The SFZ text with every region `db` louder (or softer): each "volume="
// gains `db`, and each group, and each region outside a group, starts from
// `db`, so regions without a volume of their own change too.
std::string shiftSfzLevel(const std::string& sfz, float db);

// A catalog entry for an instrument playing lowKey..highKey: the free-play
// octave puts the root (octave x 12 + 12) where a scale above it still fits.
InstrumentEntry userCatalogEntry(const std::string& name, int lowKey, int highKey);

}  // namespace sorvane
