/*
 * Reads the scales file into KeyLayout records. loadScales reads the file, parseScales walks it
 * record by record with a TextScanner, and parseRecord turns one line into a layout whose key
 * offsets expandOffsets stretches to kExpandedKeyCount entries. A record that fails is reported
 * with the line it started on, and the rest of that line is skipped so later records are still
 * read. When the file cannot be read or yields no record, builtInMajorScale is appended, so the
 * caller always gets at least one layout.
 */
#include "settings/scales_file.h"

#include <algorithm>
#include <climits>

#include "settings/text_scanner.h"

namespace sorvane {

namespace {

// Roots and offsets are semitones; anything wider than the MIDI range is a typo.
constexpr int kMaxSemitones = 127;

// Accepts -127..127 inclusive; used for the root and for each offset before expansion.
bool inRange(int v) { return v >= -kMaxSemitones && v <= kMaxSemitones; }

// Cuts a name to `maxChars` UTF-8 characters, keeping characters whole.
std::string truncateUtf8(const std::string& s, size_t maxChars) {
  // A byte is a character's first byte unless its top two bits are 10, and the cut falls just
  // before the first byte of character maxChars+1. Example: with maxChars 2, "aéb" counts a, then
  // é (its second byte is skipped), then b as 3, so "aé" is returned.
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++chars > maxChars) return s.substr(0, i);
  }
  return s;
}

size_t utf8Chars(const std::string& s) {
  // Counts only leading bytes, using the same 10xxxxxx test, so a multi-byte character counts
  // once.
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// One record; on failure `error` says what was wrong.
bool parseRecord(TextScanner& in, KeyLayout* out, std::string* error, std::string* notice) {
  std::string name;
  if (!in.readUntil(',', &name)) {
    *error = "expected ',' after the scale name";
    return false;
  }
  // A shortened name goes to the notice rather than the error because it does not stop the record
  // from being read.
  if (utf8Chars(name) > kMaxScaleNameChars) {
    *notice = "scale name longer than 99 characters, shortened";
    name = truncateUtf8(name, kMaxScaleNameChars);
  }
  int root = 0;
  // Blanks may come before the number, but the comma must follow it directly.
  if (!in.readInt(&root) || !in.expect(',')) {
    *error = "expected the root note followed by ','";
    return false;
  }
  std::vector<int> offsets;
  for (;;) {
    int v = 0;
    if (!in.readInt(&v)) {
      *error = "expected a key offset";
      return false;
    }
    if (!inRange(v)) {
      *error = "key offset " + std::to_string(v) + " is outside -127..127";
      return false;
    }
    offsets.push_back(v);
    // After each offset exactly one character is consumed: a comma ends the list, and any other
    // character (normally a blank) separates offsets. Example: "0 2 4,0,1" reads 0, 2 and 4, then
    // stops at the comma.
    if (in.atLineEnd()) {
      *error = "the line ends inside the key offsets";
      return false;
    }
    if (in.get() == ',') break;
  }
  int start = 0, semitones = 0;
  if (!in.readInt(&start) || !in.expect(',') || !in.readInt(&semitones)) {
    *error = "expected the start and the semitones flag after the key offsets";
    return false;
  }
  // The root is range-checked only after the whole record is read; on failure the scanner is still
  // mid-line, and the caller's skipLine clears it.
  if (!inRange(root)) {
    *error = "root note " + std::to_string(root) + " is outside -127..127";
    return false;
  }
  out->name = name;
  out->root = root;
  out->offsets = expandOffsets(offsets);
  out->start = static_cast<float>(start);
  out->semitonesAllowed = semitones != 0;
  return true;
}

}  // namespace

std::vector<int> expandOffsets(const std::vector<int>& offsets) {
  std::vector<int> out;
  // An empty list gives an empty result, so the modulo and division below never see zero.
  if (offsets.empty()) return out;
  const int n = static_cast<int>(offsets.size());
  out.reserve(kExpandedKeyCount);
  // Each pass through the pattern adds an octave. Example with the seven major offsets: i 7 gives
  // 0+12 = 12, and i 35 gives 0+12*5 = 60.
  for (int i = 0; i < kExpandedKeyCount; ++i) out.push_back(offsets[static_cast<size_t>(i % n)] + 12 * (i / n));
  return out;
}

KeyLayout builtInMajorScale() {
  KeyLayout k;
  k.name = "Major";
  k.root = 0;
  k.offsets = expandOffsets({0, 2, 4, 5, 7, 9, 11});
  k.start = 0;
  k.semitonesAllowed = true;
  return k;
}

int parseScales(const std::string& text, const std::string& file, std::vector<KeyLayout>* scales,
                ConfigMessages* messages) {
  TextScanner in(text);
  // The header's content is ignored. restOfLine stops before the line break, so eof here means the
  // header had no break and no record can follow it.
  in.restOfLine();  // the header
  if (in.eof()) {
    messages->problem(file, 1, "no line break after the header line; no scales read");
    return 0;
  }
  int count = 0;
  for (;;) {
    // Blank lines and leading whitespace are skipped before the line number is taken, so messages
    // name the line where the record starts.
    in.skipWhitespace();
    if (in.eof()) break;
    const int line = in.line();
    KeyLayout scale;
    std::string error, notice;
    const bool ok = parseRecord(in, &scale, &error, &notice);
    // The notice is reported even when the record then fails.
    if (!notice.empty()) messages->problem(file, line, notice);
    if (!ok) {
      messages->problem(file, line, error + "; line skipped");
      // Skipping from wherever parsing stopped to the end of the line, break included, keeps one
      // bad record from consuming the next.
      in.skipLine();
      continue;
    }
    in.skipBlanks();
    if (!in.atLineEnd()) {
      messages->problem(file, line, "unexpected text after the semitones flag ignored");
      // The record is still kept; only the trailing text is dropped.
      in.skipLine();
    }
    scales->push_back(std::move(scale));
    ++count;
  }
  return count;
}

bool readTextFile(const std::string& path, std::string* text, FileReadResult* why) {
  FileReadResult r = readRegularFile(path, kMaxTextFileBytes, text);
  const bool ok = r.ok();
  // why is optional, and the result is moved out only when it is asked for.
  if (why) *why = std::move(r);
  return ok;
}

bool loadScales(const std::string& resourceFolder, std::vector<KeyLayout>* scales,
                ConfigMessages* messages) {
  const std::string path = resourceFolder + "scales.txt";
  std::string text;
  int read = 0;
  FileReadResult why;
  if (readTextFile(path, &text, &why)) {
    read = parseScales(text, path, scales, messages);
  } else if (why.status == FileReadStatus::Missing) {
    messages->note("\nno scales file found");
  } else {
    messages->unreadable(why);
  }
  // A file that was read but held no valid record also ends in the fallback.
  if (read > 0) return true;
  messages->problem(path, "no scale could be read; using a built-in major scale");
  scales->push_back(builtInMajorScale());
  return false;
}

}  // namespace sorvane
