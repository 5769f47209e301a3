/*
 * Reads chord sets from text, one per line. parseChords takes the set name up to the first comma,
 * parseSet splits the rest into chords at commas, and parseNotes reads each chord's note numbers.
 * Faults go to ConfigMessages with the line of the set or chord.
 */
#include "settings/chords_file.h"

#include "settings/text_scanner.h"

namespace sorvane {

namespace {

constexpr int kMaxNote = 127;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The notes of one chord after its name. False (with `error`) on a broken
// note; the chord then is dropped.
bool parseNotes(TextScanner& in, Chord* chord, std::string* error) {
  for (;;) {
    in.skipBlanks();
    if (in.atLineEnd()) return true;
    // A comma ends this chord and is consumed, so parseSet starts the next chord right after it.
    if (in.peek() == ',') {
      in.get();
      return true;
    }
    int v = 0;
    if (!in.readInt(&v)) {
      *error = "expected a note number in chord \"" + chord->name + "\"";
      return false;
    }
    if (v < -kMaxNote || v > kMaxNote) {
      *error = "note " + std::to_string(v) + " of chord \"" + chord->name + "\" is outside -127..127";
      return false;
    }
    chord->notes.push_back(v);
    // A note must be followed by a blank, a comma or the line end, so "60x" fails.
    if (!in.atLineEnd() && !isBlank(in.peek()) && in.peek() != ',') {
      *error = "unexpected character after a note of chord \"" + chord->name + "\"";
      return false;
    }
  }
}

// The chords of one set, up to the end of the line.
void parseSet(TextScanner& in, const std::string& file, ChordSet* set, ConfigMessages* messages) {
  for (;;) {
    in.skipBlanks();
    if (in.atLineEnd()) return;
    // Taken before the name is read, so messages point at the chord's own line.
    const int line = in.line();
    Chord chord;
    while (!in.atLineEnd() && !isBlank(in.peek()) && in.peek() != ',') chord.name.push_back(in.get());
    std::string error;
    if (!parseNotes(in, &chord, &error)) {
      messages->problem(file, line, error + "; rest of the line skipped");
      // Chords already taken from this line stay in the set; only the rest of the line is lost.
      in.restOfLine();
      return;
    }
    if (chord.notes.empty()) {
      messages->problem(file, line, "chord \"" + chord.name + "\" has no notes; ignored");
      // For "Empty,Major 0 4 7" the empty chord is reported and parsing goes on with "Major".
      continue;
    }
    set->chords.push_back(std::move(chord));
  }
}

}  // namespace

int parseChords(const std::string& text, const std::string& file, std::vector<ChordSet>* sets,
                ConfigMessages* messages) {
  TextScanner in(text);
  int count = 0;
  for (;;) {
    in.skipWhitespace();
    if (in.eof()) break;
    const int line = in.line();
    // Comment lines go to the log as they are, not as problems.
    if (in.peek() == '#') {
      messages->note(in.restOfLine());
      continue;
    }
    ChordSet set;
    // When readUntil fails, the set keeps no chords and is reported below.
    if (in.readUntil(',', &set.name)) parseSet(in, file, &set, messages);
    if (set.chords.empty()) {
      messages->problem(file, line, "chord set \"" + set.name + "\" has no chords; ignored");
      continue;
    }
    sets->push_back(std::move(set));
    ++count;
  }
  return count;
}

bool loadChords(const std::string& resourceFolder, std::vector<ChordSet>* sets, ConfigMessages* messages) {
  const std::string path = resourceFolder + "chords.txt";
  std::string text;
  FileReadResult why;
  // Both a missing and an unreadable file return false; a file that is read returns true, even
  // when it yields no sets.
  if (!readTextFile(path, &text, &why)) {
    if (why.status == FileReadStatus::Missing) {
      messages->note("\nno chord file found");
    } else {
      messages->unreadable(why);
    }
    return false;
  }
  parseChords(text, path, sets, messages);
  return true;
}

}  // namespace sorvane
