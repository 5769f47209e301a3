#pragma once
// The instrument catalog: the instruments a user can choose, read once at
// setup from "sounds.xml" in the resource folder, or from the older
// comma-separated "sounds.txt" when the XML cannot be read, or a single
// default piano when neither exists. At most 49 entries: the index of an
// entry is the instrument number used for synthesizer slots, MIDI channels
// and the per-instrument tables.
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
  // entry could be made.
  bool load(const std::string& resourceDir, const LogSink& log = {});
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
  bool add(InstrumentEntry entry, const LogSink& log);

  std::vector<InstrumentEntry> entries_;
  bool full_ = false;
};

}  // namespace sorvane
