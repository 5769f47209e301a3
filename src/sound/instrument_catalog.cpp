/*
 * Builds the instrument list from files. The shipped catalog is read as XML, falling back to the
 * comma-separated text file and then to one default piano. The user's XML catalog is then appended
 * after it. XML entries pass the 49-entry limit through add(), text lines through a direct size
 * check. All messages go to one log sink, which defaults to standard output.
 */
#include "sound/instrument_catalog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_read.h"
#include "platform/folders.h"
#include "settings/xml_settings.h"

namespace sorvane {

namespace {

void toStdout(const std::string& line) { std::printf("%s\n", line.c_str()); }

// False when the file cannot be read; a file that exists but is not readable
// (a directory, too large) is also logged, naming it.
bool readCatalogFile(const std::string& path, std::string* text, const InstrumentCatalog::LogSink& log) {
  // A missing file stays silent because the caller falls back to the next source; any other read
  // failure is logged with the reader's message.
  const FileReadResult r = readRegularFile(path, kMaxTextFileBytes, text);
  if (!r.ok() && r.status != FileReadStatus::Missing) log(r.error);
  return r.ok();
}

// Text up to the next comma (at most 1000 characters), advancing past it.
bool takeField(const std::string& line, size_t* pos, std::string* field) {
  // Returns false when no comma follows or the field exceeds 1000 characters. E.g. on
  // "harp,harp.sfz,36" from 0 it yields "harp" and leaves pos at 5.
  size_t comma = line.find(',', *pos);
  if (comma == std::string::npos || comma - *pos > 1000) return false;
  *field = line.substr(*pos, comma - *pos);
  *pos = comma + 1;
  return true;
}

}  // namespace

InstrumentEntry defaultInstrumentEntry() {
  InstrumentEntry e;
  e.name = "piano";
  e.soundfont = "piano.sfz";
  e.lowerNote = 0;
  e.higherNote = 127;
  return e;
}

const InstrumentEntry* InstrumentCatalog::entry(int index) const {
  if (index < 0 || index >= size()) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

bool InstrumentCatalog::add(InstrumentEntry entry, const LogSink& log) {
  // full_ makes the limit message appear once per catalog, however many entries are refused
  // afterwards. The false return lets the XML reader and the user import stop.
  if (size() >= kMaxEntries) {
    if (!full_) log("Cannot add more than 49 instruments");
    full_ = true;
    return false;
  }
  entries_.push_back(std::move(entry));
  return true;
}

bool InstrumentCatalog::load(const std::string& resourceDir, const LogSink& log) {
  return load(resourceDir, userDataFolder(), log);
}

bool InstrumentCatalog::load(const std::string& resourceDir, const std::string& userDataDir,
                             const LogSink& logIn) {
  const LogSink log = logIn ? logIn : LogSink(toStdout);
  bool ok = loadShipped(resourceDir, log);
  // The user's entries are appended even after the default piano; the return value only reports
  // the shipped catalog.
  if (!userDataDir.empty()) loadUserEntries(userDataDir, resourceDir, log);
  return ok;
}

void InstrumentCatalog::loadUserEntries(const std::string& userDataDir,
                                        const std::string& resourceDir, const LogSink& log) {
  namespace fs = std::filesystem;
  std::string text;
  const std::string path = userDataDir + "sounds.xml";
  std::error_code ec;
  if (!readCatalogFile(path, &text, log)) return;
  // Parsed into its own catalog with the user folder as resource folder, so its icons resolve
  // there; a parse error returns before anything is appended.
  InstrumentCatalog user;
  if (!user.loadXmlText(text, userDataDir, path, log)) return;
  const fs::path shippedInstruments = fs::weakly_canonical(resourceDir + "Instruments", ec);
  int added = 0;
  for (InstrumentEntry e : user.entries()) {
    // With resources "/r/" and user folder "/u/", "harp.sfz" becomes
    // "../../u/Instruments/harp.sfz", which the loader's "Instruments/" prefix turns back into the
    // user file.
    fs::path sfz = fs::weakly_canonical(userDataDir + "Instruments/" + e.soundfont, ec);
    e.soundfont = sfz.lexically_relative(shippedInstruments).generic_string();
    if (!add(std::move(e), log)) {
      // Counts the refused entry and all after it: of 10 user entries with 3 added, 7 are
      // reported.
      log(path + ": " + std::to_string(user.size() - added) +
          " of your instruments do not fit in the catalog and are left out");
      return;
    }
    ++added;
  }
}

bool InstrumentCatalog::loadShipped(const std::string& resourceDir, const LogSink& log) {
  // Clearing makes a second load replace the catalog rather than extend it, and re-arms the
  // once-only limit message.
  entries_.clear();
  full_ = false;
  std::string text;
  const std::string xmlPath = resourceDir + "sounds.xml";
  if (readCatalogFile(xmlPath, &text, log)) {
    if (loadXmlText(text, resourceDir, xmlPath, log)) return true;
  }
  const std::string txtPath = resourceDir + "sounds.txt";
  if (!readCatalogFile(txtPath, &text, log)) {
    log("sounds.txt not found. Opening default instruments...");
    entries_.push_back(defaultInstrumentEntry());
    return false;
  }
  loadTxtText(text, resourceDir, txtPath, log);
  return true;
}

bool InstrumentCatalog::loadXmlText(const std::string& text, const std::string& resourceDir,
                                    const std::string& nameForMessages, const LogSink& log) {
  XmlSettings xml;
  if (!xml.loadFromString(text, nameForMessages)) {
    log(xml.error());
    return false;
  }
  // A document without an instruments element is success with no entries, so loadShipped does not
  // fall back to the text file.
  if (!xml.pushTag("instruments")) return true;  // an empty catalog
  const int count = xml.getNumTags("sound");
  const InstrumentEntry d;
  for (int i = 0; i < count; ++i) {
    xml.pushTag("sound", i);
    InstrumentEntry e = d;
    e.name = xml.getValue("name", d.name);
    e.nameGr = xml.getValue("nameGr", d.nameGr);
    std::string icon = xml.getValue("icon", std::string());
    if (!icon.empty()) e.iconPath = resourceDir + "icons/" + icon;
    e.soundfont = xml.getValue("soundfont", d.soundfont);
    e.lowerNote = xml.getValue("lowerNote", d.lowerNote);
    e.higherNote = xml.getValue("higherNote", d.higherNote);
    e.octave = xml.getValue("octave", d.octave);
    e.maxVelocity = xml.getValue("maxVelocity", d.maxVelocity);
    e.volume = static_cast<float>(xml.getValue("volume", static_cast<double>(d.volume)));
    // Leaving the sound element before add() means a break on the limit still leaves the reader
    // where the final popTag expects.
    xml.popTag();
    if (!add(std::move(e), log)) break;
  }
  xml.popTag();
  return true;
}

void InstrumentCatalog::loadTxtText(const std::string& text, const std::string& resourceDir,
                                    const std::string& nameForMessages, const LogSink& log) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // heading
  for (int lineNo = 2; std::getline(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (size() >= kMaxEntries) {
      log("Cannot add more than 49 instruments");
      return;
    }
    InstrumentEntry e;
    size_t pos = 0;
    int lower, higher, octave, maxVelocity;
    float volume;
    // A line such as "harp,harp.sfz,36,96,4,127,0.8" gives name and soundfont by commas, then
    // exactly five numbers; anything else skips the line with its number logged.
    bool ok = takeField(line, &pos, &e.name) && takeField(line, &pos, &e.soundfont) &&
              std::sscanf(line.c_str() + pos, "%d,%d,%d,%d,%f", &lower, &higher, &octave,
                          &maxVelocity, &volume) == 5;
    if (!ok) {
      log(nameForMessages + ":" + std::to_string(lineNo) +
          ": skipped: expected name,soundfont,lowerNote,higherNote,octave,maxVelocity,volume");
      continue;
    }
    e.lowerNote = lower;
    e.higherNote = higher;
    e.octave = octave;
    e.maxVelocity = maxVelocity;
    e.volume = volume;
    // Text entries get no Greek name and an icon derived from the name, whether or not that file
    // exists.
    e.iconPath = resourceDir + "icons/" + e.name + ".png";
    entries_.push_back(std::move(e));
  }
}

}  // namespace sorvane
