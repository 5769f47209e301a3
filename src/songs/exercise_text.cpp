// The line-oriented text exercise format: header, count-down, first layout,
// tempo, chords toggle, metronome length, pattern section, then either lyric
// lines (when the melody comes from a MIDI file) or the melody itself.
// Malformed numbers end the reading quietly where the format says so.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "songs/exercise_loader.h"
#include "songs/exercise_text_cursor.h"

namespace sorvane {

namespace {

// Reads a text exercise in the format's fixed order: header, count-down, first key layout, tempo
// with chords and metronome length, pattern section, then lyric lines when song_.melodyFromMidi is
// set, else the melody. The first layout is stored before the MIDI file named in the header is
// loaded. The count of large layout values before its first offset (`skip`) is passed on to shift
// melody key indices. Each reader stops at its first malformed field and keeps what it already
// stored.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

ExerciseLoader::Result ExerciseLoader::loadText(const std::string& text, const std::string& folder,
                                                const std::string& siblingMp3) {
  resetExercise();
  if (!siblingMp3.empty()) loadAudio(siblingMp3);
  ExerciseTextCursor in(text);
  std::string midiPath;
  readTextHeader(in, folder, midiPath);

  // Stays 4 when no number is there, as a failed readInt leaves its target unchanged.
  int countDown = 4;
  if (!in.readInt(countDown)) message("line " + std::to_string(in.line()) + ": count-down expected");
  ex_.countDown = countDown;
  in.restOfLine();

  KeyLayout first;
  first.semitonesAllowed = true;
  // Counts the values of 100 or more that come before the first ordinary offset of the first
  // layout; readTextMelody takes it off key indices.
  int skip = 0;
  if (!readLayoutValues(in, first, &set_.diatonicNotes, &skip))
    message("line " + std::to_string(in.line()) + ": key layout expected");
  ex_.layouts.push_back(first);
  fitLayout();

  if (!midiPath.empty()) loadMidi(midiPath, -1, -1);

  float tempo = 80;
  int chords = 0;
  float length = 0;
  // Reads stop at the first missing field, so from there the defaults hold: tempo 80, chords off,
  // length 0.
  if (!in.readFloat(tempo) || !in.readInt(chords) || !in.readFloat(length))
    message("line " + std::to_string(in.line()) + ": tempo, chords and metronome length expected");
  // A tempo beyond ±100000 becomes 0; so does 0.4 after rounding, and both end in the 500 case
  // below.
  if (!std::isfinite(tempo) || std::fabs(tempo) > 100000.0f) tempo = 0;
  set_.tempoFloat = tempo;
  set_.tempo = static_cast<int>(std::lround(tempo));
  par_.powerChords = par_.chordsToggle = chords != 0;
  ex_.metronomeLength = length;
  if (set_.tempo <= 0) {
    // Rounded tempo 0 (or a negative one) means "as fast as possible, no metronome".
    if (set_.tempo < 0) message("tempo " + std::to_string(set_.tempo) + " is negative; 500 is used");
    set_.tempo = 500;
    set_.tempoFloat = 500;
    ex_.metronomeLength = 0;
  }
  set_.referenceTempo = set_.playingTempoBase = set_.tempoFloat;

  readTextPattern(in);
  if (song_.melodyFromMidi) {
    readTextLyrics(in);
  } else {
    readTextMelody(in, skip);
  }
  commonEnd();
  return Result::Loaded;
}

void ExerciseLoader::readTextHeader(ExerciseTextCursor& in, const std::string& folder, std::string& midiPath) {
  if (in.peek() != '{') {
    ex_.title = in.readWord();
    ex_.composer = "NULL";
    return;
  }
  char c = 0;
  // Reads the brace, then the level (a digit gives 0 to 9, any other character its byte value, 'A'
  // giving 65), then one separator.
  in.readChar(c);
  in.readChar(c);
  ex_.level = (c >= '0' && c <= '9') ? c - '0' : static_cast<unsigned char>(c);
  in.readChar(c);
  ex_.title = barsToLineBreaks(in.readUntil(";"));
  char stop = 0;
  ex_.composer = barsToLineBreaks(in.readUntil("};", &stop));
  // File names follow only a composer ended by ';'. Each name ends at ';', '}' or a newline, and
  // the loop goes on while the stop was ';', so an empty name is passed over and the end of text
  // (stop '\0') ends it.
  while (stop == ';') {
    std::string name = in.readUntil(";}\n", &stop);
    if (name.empty()) continue;
    std::string path = folder + "/" + name;
    // A missing mp3 is passed over silently; of several MIDI files found, the last one is used.
    if (endsWith(name, "mp3")) {
      if (fileExists(path)) loadAudio(path);
    } else if (endsWith(name, "mid") || endsWith(name, "midi")) {
      if (fileExists(path))
        midiPath = path;
      else
        message("MIDI file not found: " + path);
    }
  }
}

// Reads the root, one separator, then values each followed by one separator until that separator
// is ':'. Values under 100 in size become offsets and diatonic notes, the others only a diatonic
// note 100 less. Example: root 60 with values 102, 0, 4 gives offsets {0, 4}, diatonic {2, 0, 4}
// and skip 1.
bool ExerciseLoader::readLayoutValues(ExerciseTextCursor& in, KeyLayout& layout, std::vector<int>* diatonic,
                                      int* skip) {
  char sep = 0;
  if (!in.readInt(layout.root) || !in.readChar(sep)) return false;
  while (sep != ':') {
    int v = 0;
    if (!in.readInt(v) || !in.readChar(sep)) return sep == ':' || in.atEnd();
    if (std::abs(v) < 100) {
      layout.offsets.push_back(v);
      if (diatonic) diatonic->push_back(v);
    } else {
      if (diatonic) diatonic->push_back(v - 100);
      if (skip && layout.offsets.empty()) ++*skip;
    }
  }
  return true;
}

// Each record is a code and one separator: 0 a comment line, -1 the end, -2 a further layout with
// its start time, -3 the audio offset in ms, any other code a metronome note whose instrument is
// the code less 1. Any malformed field ends the section, and finishMetronome runs in every case.
void ExerciseLoader::readTextPattern(ExerciseTextCursor& in) {
  for (;;) {
    int q = 0;
    char sep = 0;
    if (!in.readInt(q) || !in.readChar(sep)) break;
    if (q == 0) {
      if (sep != '\n') in.restOfLine();
    } else if (q == -1) {
      break;
    } else if (q == -2) {
      KeyLayout layout;
      layout.semitonesAllowed = true;
      char s = 0;
      if (!in.readFloat(layout.start) || !in.readChar(s) || !readLayoutValues(in, layout, nullptr, nullptr)) break;
      ex_.layouts.push_back(std::move(layout));
    } else if (q == -3) {
      if (!in.readInt(set_.audioOffsetMs)) break;
    } else {
      MetronomeNote m;
      char s = 0;
      if (!in.readInt(m.note) || !in.readChar(s) || !in.readFloat(m.duration) || !in.readChar(s) ||
          !in.readInt(m.velocity) || !in.readChar(s) || !in.readFloat(m.start))
        break;
      m.instrument = q > INT_MIN ? q - 1 : q;
      if (m.instrument >= 0 && m.instrument < kMaxInstruments) ex_.instrumentNeeded[m.instrument] = true;
      ex_.metronome.push_back(m);
    }
  }
  finishMetronome();
}

void ExerciseLoader::readTextLyrics(ExerciseTextCursor& in) {
  for (;;) {
    float start = 0, end = 0;
    char sep = 0;
    if (!in.readFloat(start) || !in.readChar(sep)) return;
    // A start of at most 0 followed by a space is a comment line, -1 included; -1 ends the lyrics
    // only when something other than a space follows it, and so does any separator but '-'.
    if (sep == ' ' && start <= 0) {
      in.restOfLine();
      continue;
    }
    if (static_cast<int>(start) == -1 || sep != '-') return;
    if (!in.readFloat(end)) return;
    while (in.peek() == ' ' || in.peek() == '\t') in.readChar(sep);
    LyricLine line;
    line.start = start;
    line.end = end;
    line.text = barsToLineBreaks(in.restOfLine());
    ex_.lyrics.push_back(std::move(line));
  }
}

// A '-' after the code, or code -1, ends the melody with a rest of length 0.5 at the running
// start. Codes -2 and -3 flag only the next note, while the lyric set by -4 stays on every later
// note until another -4, which clears it when alone on its line.
void ExerciseLoader::readTextMelody(ExerciseTextCursor& in, int skip) {
  float runningStart = 0;
  int phraseMark = 0;
  bool unscored = false;
  std::string lyric;
  for (;;) {
    int n = 0;
    char sep = 0;
    if (!in.readInt(n) || !in.readChar(sep)) return;
    if (sep == '-' || n == -1) {
      ExerciseNote rest;
      rest.keyIndex = kRestKey;
      rest.start = runningStart;
      rest.duration = 0.5f;
      ex_.melody.push_back(rest);
      return;
    }
    if (n == 0) {
      if (sep != '\n') in.restOfLine();
    } else if (n == -2) {
      phraseMark = 1;
    } else if (n == -3) {
      unscored = true;
    } else if (n == -4) {
      lyric = sep == '\n' ? std::string() : in.restOfLine();
    } else {
      ExerciseNote note;
      char s = 0;
      if (!in.readInt(note.keyIndex) || !in.readChar(s) || !in.readFloat(note.duration)) return;
      in.readChar(s);
      // Keys shift toward zero by `skip`: with skip 1, key 3 becomes 2 and key -3 becomes -2;
      // rests keep their index.
      if (note.keyIndex > 0 && note.keyIndex != kRestKey) note.keyIndex -= skip;
      else if (note.keyIndex < 0) note.keyIndex += skip;
      note.tag = n > INT_MIN ? n - 1 : n;
      note.start = runningStart;
      note.phraseMark = phraseMark;
      note.unscored = unscored;
      note.lyric = lyric;
      phraseMark = 0;
      unscored = false;
      runningStart += note.duration;
      ex_.shortestNote = std::min(ex_.shortestNote, note.duration);
      ex_.melody.push_back(std::move(note));
    }
  }
}

}  // namespace sorvane
