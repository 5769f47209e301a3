/*
 * Adds a user's SFZ instrument to the catalogue. It copies the SFZ and the samples it names into a
 * new directory and shifts the SFZ's level. It also builds the catalogue entry and adds or removes
 * entries in the catalogue XML. All of this is done by text search line by line, without an XML or
 * SFZ parser. removeCatalogEntry therefore depends on the layout that appendCatalogEntries writes.
 * copySfzWithSamples collects the key range that userCatalogEntry turns into a note range and an
 * octave.
 */
#include "cli/user_instruments.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The number after `key=` in a line of opcodes; -1 when absent.
int opcodeNumber(const std::string& line, const std::string& key) {
  // For example, with key "key=" on "lokey=40 hikey=72", both matches follow a letter and are
  // skipped, giving -1. A match whose value is not a number in 0..127 also keeps the search going.
  for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
    if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t') continue;  // "hikey" is no "key"
    int value = -1;
    const char* b = line.data() + at + key.size();
    auto r = std::from_chars(b, line.data() + line.size(), value);
    if (r.ec == std::errc() && value >= 0 && value <= 127) return value;
  }
  return -1;
}

bool isUnder(const fs::path& path, const fs::path& root) {
  fs::path rel = path.lexically_relative(root);
  // The test is purely lexical. The root itself gives "." and counts as under; a path that cannot
  // be related gives an empty result and does not count.
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

bool appendCatalogEntries(const std::string& existing, const std::vector<InstrumentEntry>& entries,
                          std::string* out) {
  std::ostringstream x;
  for (const InstrumentEntry& e : entries) {
    x << "  <sound>\n"
      << "    <name>" << xmlEscaped(e.name) << "</name>\n"
      << "    <nameGr>" << xmlEscaped(e.nameGr) << "</nameGr>\n"
      << "    <icon>" << xmlEscaped(fs::path(e.iconPath).filename().string()) << "</icon>\n"
      << "    <soundfont>" << xmlEscaped(e.soundfont) << "</soundfont>\n"
      << "    <lowerNote>" << e.lowerNote << "</lowerNote>\n"
      << "    <higherNote>" << e.higherNote << "</higherNote>\n"
      << "    <octave>" << e.octave << "</octave>\n"
      << "    <maxVelocity>" << e.maxVelocity << "</maxVelocity>\n"
      << "    <volume>" << e.volume << "</volume>\n"
      << "  </sound>\n";
  }
  // Blank text starts a new document holding only the new entries.
  if (existing.find_first_not_of(" \t\r\n") == std::string::npos) {
    *out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<instruments>\n" + x.str() + "</instruments>\n";
    return true;
  }
  // New entries go just before the last closing tag; text without one cannot be extended and
  // yields false.
  const size_t close = existing.rfind("</instruments>");
  if (close == std::string::npos) return false;
  *out = existing.substr(0, close) + x.str() + existing.substr(close);
  return true;
}

std::string removeCatalogEntry(const std::string& text, const std::string& name) {
  const std::string tag = "<name>" + xmlEscaped(name) + "</name>";
  std::string out = text;
  // The name is escaped as appendCatalogEntries writes it, so the tag matches stored entries.
  // Every matching entry is removed, and the search resumes where the erased text began.
  for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at)) {
    const size_t open = out.rfind("<sound>", at), close = out.find("</sound>", at);
    const size_t closedBefore = out.rfind("</sound>", at);
    // A match counts only when a "<sound>" precedes it with no "</sound>" between them, and a
    // "</sound>" follows it.
    const bool inEntry = open != std::string::npos && close != std::string::npos &&
                         (closedBefore == std::string::npos || closedBefore < open);
    if (!inEntry) {
      at += tag.size();
      continue;
    }
    // The whole lines of the entry go.
    size_t from = out.rfind('\n', open);
    from = from == std::string::npos ? 0 : from + 1;
    // When something other than blanks comes before "<sound>" on its line, that text stays and
    // only the text from "<sound>" on is removed.
    if (out.find_first_not_of(" \t", from) != open) from = open;
    size_t to = close + std::string("</sound>").size();
    if (to < out.size() && out[to] == '\n') ++to;
    out.erase(from, to - from);
    at = from;
  }
  return out;
}

std::string shiftSfzLevel(const std::string& sfz, float db) {
  char offset[32];
  std::snprintf(offset, sizeof offset, "%.2f", db);
  std::istringstream in(sfz);
  std::string out;
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    for (size_t at = line.find("volume="); at != std::string::npos; at = line.find("volume=", at + 7)) {
      // The opcode must follow whitespace or a '>', so opcodes whose names merely end in "volume="
      // are left unchanged.
      if (at > 0 && !std::isspace(static_cast<unsigned char>(line[at - 1])) && line[at - 1] != '>') continue;
      const size_t from = at + 7, to = line.find_first_of(" \t\r", from);
      char shifted[32];
      // The old value is parsed with atof, so a missing number counts as 0. For example, volume=-3
      // with db 2.5 becomes -0.50.
      std::snprintf(shifted, sizeof shifted, "%.2f", std::atof(line.c_str() + from) + db);
      line.replace(from, (to == std::string::npos ? line.size() : to) - from, shifted);
    }
    const size_t first = line.find_first_not_of(" \t");
    const auto header = [&](const char* h) { return first != std::string::npos && line.compare(first, std::strlen(h), h) == 0; };
    if (header("<group>")) {
      inGroup = true;
      // Seven characters is the length of "<group>"; the offset is inserted right after the
      // header.
      line.insert(first + 7, std::string(" volume=") + offset);
    } else if (header("<control>") || header("<global>") || header("<master>")) {
      inGroup = false;
    } else if (header("<region>") && !inGroup) {
      line.insert(first + 8, std::string(" volume=") + offset);
    }
    out += line + "\n";
  }
  return out;
}

bool copySfzWithSamples(const std::string& sfzPath, const std::string& root,
                        const std::string& toDir, const std::string& sfzName,
                        CopiedInstrument* copied, std::string* error) {
  std::ifstream in(sfzPath, std::ios::binary);
  if (!in) {
    *error = sfzPath + ": cannot be read";
    return false;
  }
  std::error_code ec;
  const fs::path rootDir = fs::weakly_canonical(root, ec);
  const fs::path sfzDir = fs::path(sfzPath).parent_path();
  // A failure here is not checked; it surfaces as an error from the first copy into samples/.
  fs::create_directories(fs::path(toDir) / "samples", ec);
  std::map<fs::path, std::string> copiedAs;  // source sample -> file name under samples/
  std::set<std::string> usedNames;
  std::ostringstream text;
  std::string line;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    // The key range is accumulated into whatever *copied already holds, so the caller sets its
    // starting values.
    for (const char* key : {"lokey=", "key="})
      if (int v = opcodeNumber(line, key); v >= 0) copied->lowKey = std::min(copied->lowKey, v);
    for (const char* key : {"hikey=", "key="})
      if (int v = opcodeNumber(line, key); v >= 0) copied->highKey = std::max(copied->highKey, v);
    const size_t at = line.find("sample=");
    if (at == std::string::npos) {
      text << line << '\n';
      continue;
    }
    // The sample path runs to the end of the line (it may hold spaces).
    std::string value = line.substr(at + 7);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    std::replace(value.begin(), value.end(), '\\', '/');
    // Canonical paths resolve "..", so a sample outside the root fails the test and is reported as
    // not found.
    const fs::path source = fs::weakly_canonical(sfzDir / value, ec);
    if (ec || !isUnder(source, rootDir) || !fs::is_regular_file(source, ec)) {
      *error = sfzPath + ":" + std::to_string(lineNo) + ": sample \"" + value + "\" not found";
      return false;
    }
    auto [it, isNew] = copiedAs.emplace(source, std::string());
    if (isNew) {
      std::string name = source.filename().string();
      // A different source with a file name already taken gets a numbered name; for example, a
      // second "a.wav" becomes "a_2.wav".
      for (int n = 2; !usedNames.insert(name).second; ++n)
        name = source.stem().string() + "_" + std::to_string(n) + source.extension().string();
      it->second = name;
      fs::copy_file(source, fs::path(toDir) / "samples" / name, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        *error = (fs::path(toDir) / "samples" / name).string() + ": " + ec.message();
        return false;
      }
      ++copied->samples;
    }
    // The text before "sample=" stays; the path becomes the copy's name under samples/.
    text << line.substr(0, at) << "sample=samples/" << it->second << '\n';
  }
  if (copied->samples == 0) {
    *error = sfzPath + ": names no samples";
    return false;
  }
  std::ofstream out(fs::path(toDir) / sfzName, std::ios::binary);
  out << text.str();
  if (!out.flush()) {
    *error = (fs::path(toDir) / sfzName).string() + ": cannot be written";
    return false;
  }
  return true;
}

InstrumentEntry userCatalogEntry(const std::string& name, int lowKey, int highKey) {
  InstrumentEntry e;
  e.name = name;
  if (lowKey > highKey) std::swap(lowKey, highKey);
  e.lowerNote = lowKey;
  e.higherNote = highKey;
  // Middle C's octave when an octave above it fits, else the octave below the middle of the range.
  if (lowKey <= 60 && highKey >= 72) {
    e.octave = 4;
  } else {
    e.octave = std::clamp(((lowKey + highKey) / 2 - 6 - 12) / 12, 0, 9);
  }
  // As for the shipped instruments, the level lives in the SFZ (the import
  // measures and sets it), so the "User" stepper starts at 10.
  e.volume = 1.0f;
  return e;
}

}  // namespace sorvane
