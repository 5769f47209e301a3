#pragma once
// The instrument catalog: the instruments a user can choose, read once at
// setup from "sounds.xml" in the resource folder, or from the older
// comma-separated "sounds.txt" when the XML cannot be read, or a single
// default piano when neither exists. At most 49 entries: the index of an
// entry is the instrument number used for synthesizer slots, MIDI channels
// and the per-instrument tables.
//
// After the shipped entries come the user's own instruments (made by
// `sorvane import-sf2`): the user data folder holds a catalog of the same
// layout ("sounds.xml", "icons/", "Instruments/"). Their soundfont is kept
// relative to the resource folder's "Instruments/", so the loader, which
// prefixes every soundfont with that folder, finds them unchanged.
//
// Icons are kept as paths; the window code loads the images.
// Threads: built on [main] at setup, then read-only (any thread may read).

#include <functional>
#include <string>
#include <vector>

namespace sorvane {

struct InstrumentEntry {
  std::string name = "No Name";
  std::string nameGr;
  std::string soundfont = "piano.sfz";  // file name under "Instruments/"
  int octave = 4;                        // free-play root = octave x 12 + 12
  int lowerNote = 21;
  int higherNote = 108;
  int maxVelocity = 127;  // read and kept
  float volume = 1.0f;    // the User or Help stepper becomes volume x 10
  std::string iconPath;   // full path; empty for none
};

// The entry used when no catalog file exists: a piano over the whole MIDI range.
InstrumentEntry defaultInstrumentEntry();

class InstrumentCatalog {
 public:
  static constexpr int kMaxEntries = 49;
  static constexpr int kInitialGuideIndex = 13;
  using LogSink = std::function<void(const std::string&)>;

  // Reads the catalog of `resourceDir` (ending with '/'). Lines for the log
  // ("sounds.txt not found. Opening default instruments...", "Cannot add more
  // than 49 instruments", and messages naming a broken file and line) go to
  // `log` (default: standard output). Returns false when only the default
  // entry could be made. The user's catalog of userDataFolder() follows.
  bool load(const std::string& resourceDir, const LogSink& log = {});
  // The same with the user data folder given ("" for none).
  bool load(const std::string& resourceDir, const std::string& userDataDir, const LogSink& log);
  // Appends the entries of `userDataDir` + "sounds.xml" (when it exists)
  // up to the 49-entry limit; a broken file is logged and skipped.
  void loadUserEntries(const std::string& userDataDir, const std::string& resourceDir,
                       const LogSink& log);
  // The two readers, for tests and tools; both append to entries().
  bool loadXmlText(const std::string& text, const std::string& resourceDir,
                   const std::string& nameForMessages, const LogSink& log);
  void loadTxtText(const std::string& text, const std::string& resourceDir,
                   const std::string& nameForMessages, const LogSink& log);

  const std::vector<InstrumentEntry>& entries() const { return entries_; }
  int size() const { return static_cast<int>(entries_.size()); }
  // The entry at `index`, or null when out of range.
  const InstrumentEntry* entry(int index) const;

 private:
  bool loadShipped(const std::string& resourceDir, const LogSink& log);
  bool add(InstrumentEntry entry, const LogSink& log);

  std::vector<InstrumentEntry> entries_;
  bool full_ = false;
};

}  // namespace sorvane
