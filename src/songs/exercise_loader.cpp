/*
 * Loads an exercise from a path or from memory into the shared exercise record, settings and
 * parameters, and reports problems as messages prefixed with the load's name rather than failing
 * outright. A path ending in ".xml" (checked case-insensitively) goes through XmlSettings;
 * anything else is read as text for loadText, along with a sibling .mp3 if one exists. Each entry
 * point clears the messages, sets the name and calls commonStart first. The XML route confirms the
 * MIDI file, resets the old exercise, then reads settings, audio, chords, MIDI, metronome and
 * lyrics. commonEnd derives timing, key state, instrument loads and the beat-time table, and only
 * then marks the exercise loaded.
 */
#include "songs/exercise_loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "platform/file_read.h"
#include "settings/xml_settings.h"
#include "songs/key_state.h"

namespace sorvane {

namespace {

constexpr float kRotate90Radians = 4.71238898038469f;
constexpr float kMinDuration = 1.0f / 64.0f;
// Beyond this many quarters (days of music) a file is lying about its length.
constexpr double kMaxBeatTimes = 1 << 20;

}  // namespace

// True only for a regular file that stat can see, so directories and missing paths both count as
// absent.
bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// "songs/a.xml" gives "songs" and "a.xml" gives "."; "/a.xml" gives an empty folder, so joined
// names start with "/".
std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string barsToLineBreaks(std::string s) {
  std::replace(s.begin(), s.end(), '|', '\n');
  return s;
}

ExerciseLoader::Result ExerciseLoader::load(const std::string& path) {
  messages_.clear();
  name_ = path;
  commonStart();
  std::string lowerPath = path;
  // The lowered copy serves only the extension test; the original path is what gets opened.
  for (char& c : lowerPath) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (endsWith(lowerPath, ".xml")) return loadXml(path, folderOf(path));
  std::string text;
  const FileReadResult read = readRegularFile(path, kMaxTextFileBytes, &text);
  if (!read.ok()) {
    message(read.status == FileReadStatus::Missing ? std::string("Unable to open exercise")
                                                   : "Unable to open exercise: " + read.reason);
    return Result::Failed;
  }
  // Swaps the last three characters, whatever they are, for "mp3": "songs/a.txt" becomes
  // "songs/a.mp3"; a path shorter than three characters becomes just "mp3".
  std::string mp3 = path.substr(0, path.size() - std::min<size_t>(3, path.size())) + "mp3";
  return loadText(text, folderOf(path), fileExists(mp3) ? mp3 : std::string());
}

// Text from memory never looks for a sibling mp3.
ExerciseLoader::Result ExerciseLoader::loadTextFromString(const std::string& text,
                                                          const std::string& folder,
                                                          const std::string& nameForMessages) {
  messages_.clear();
  name_ = nameForMessages;
  commonStart();
  return loadText(text, folder, std::string());
}

// Runs before any parsing on every entry point, so a load that then fails still leaves `loaded`
// false until commonEnd sets it.
void ExerciseLoader::commonStart() {
  set_.chords.clear();
  set_.dontRepeatSame = false;
  ex_.loaded = false;
  song_.melodyFromMidi = false;
  song_.accompanimentPresent = false;
  set_.activeAllNotes = false;
  set_.chordsPresent = false;
  set_.tonality.clear();
  song_.tempoMap.clear();
  set_.accidentals = Accidentals::Unknown;
  set_.minimumRest = 0.4f;
  set_.tempoRatio = 1.0f;
  env_.clearPracticeState();
}

// Called only once the MIDI file is known to exist, so a MidiMissing result keeps the previous
// melody and layouts.
void ExerciseLoader::resetExercise() {
  if (env_.accompanimentLoaded()) env_.unloadAccompaniment();
  if (song_.accompanimentPresent || !song_.tracks.empty()) {
    song_.tracks.clear();
    song_.accompanimentPresent = false;
  }
  par_.progress = 0;
  // Keeps only the part within an octave, and C++ keeps the sign: 14 becomes 2, -14 becomes -2.
  par_.transpose %= 12;
  par_.chordsToggle = false;
  set_.flatsRequested = false;
  set_.accidentals = Accidentals::Unknown;
  par_.firstNote = 0;
  ex_.shortestNote = 100000.0f;
  std::fill(std::begin(ex_.instrumentNeeded), std::end(ex_.instrumentNeeded), false);
  ex_.layouts.clear();
  set_.diatonicNotes.clear();
  ex_.metronome.clear();
  ex_.metronomeLength = 0;
  ex_.melody.clear();
  ex_.lyrics.clear();
  ex_.title.clear();
  ex_.composer.clear();
  ex_.songLength = 0;
}

ExerciseLoader::Result ExerciseLoader::loadXml(const std::string& path, const std::string& folder) {
  XmlSettings xml;
  if (!xml.load(path)) {
    message("failed to load XML (" + xml.error() + ")");
    return Result::Failed;
  }
  return loadXmlDocument(xml, folder);
}

ExerciseLoader::Result ExerciseLoader::loadXmlFromString(const std::string& text, const std::string& folder,
                                                         const std::string& nameForMessages) {
  messages_.clear();
  name_ = nameForMessages;
  commonStart();
  XmlSettings xml;
  if (!xml.loadFromString(text, nameForMessages)) {
    message("failed to load XML (" + xml.error() + ")");
    return Result::Failed;
  }
  return loadXmlDocument(xml, folder);
}

// readXmlSettings must run before loadMidi, which hands set_ to MidiSong through its context;
// fitLayout runs only if the MIDI gave layouts.
ExerciseLoader::Result ExerciseLoader::loadXmlDocument(XmlSettings& xml, const std::string& folder) {
  if (!xml.pushTag("song")) {
    message("not valid sorvane xml file");
    return Result::Failed;
  }
  // A midiFile value of literally "error" is treated the same as no tag.
  std::string midi = xml.getValue("midiFile", std::string("error"));
  std::string midiPath = folder + "/" + midi;
  if (midi == "error" || !fileExists(midiPath)) {
    message("Midi file not found" + (midi == "error" ? std::string() : ": " + midiPath));
    return Result::MidiMissing;
  }
  resetExercise();
  readXmlSettings(xml);
  // A missing mp3 file is skipped silently; only a file that fails to load gives a message.
  std::string mp3 = xml.getValue("mp3File", std::string("NULL"));
  if (mp3 != "NULL" && fileExists(folder + "/" + mp3)) loadAudio(folder + "/" + mp3);
  readXmlChords(xml);
  loadMidi(midiPath, xml.getValue("rangeLow", -1), xml.getValue("rangeHigh", -1));
  if (!ex_.layouts.empty()) fitLayout();
  par_.powerChords = false;
  par_.chordsToggle = false;
  readXmlMetronome(xml);
  readXmlLyrics(xml);
  commonEnd();
  return Result::Loaded;
}

void ExerciseLoader::readXmlSettings(XmlSettings& xml) {
  ex_.level = xml.getValue("level", 1);
  ex_.title = barsToLineBreaks(xml.getValue("title", std::string("Unknown Title")));
  ex_.composer = barsToLineBreaks(xml.getValue("composer", std::string("Unknown Composer")));
  par_.transpose = xml.getValue("transpose", 0);
  set_.audioOffsetMs = xml.getValue("mp3OffsetMS", 190);
  ex_.countDown = xml.getValue("countDown", 4);
  set_.tonality = xml.getValue("tonality", std::string("C"));
  // "Eb" requests flats and "C" does not; resetExercise cleared the flag beforehand.
  if (set_.tonality.size() > 1 && set_.tonality[1] == 'b') set_.flatsRequested = true;
  // An absent tag gives 0.9, replacing the 0.4 commonStart set.
  set_.minimumRest = static_cast<float>(xml.getValue("minimumRest", 0.9));
  set_.dontRepeatSame = xml.getValue("dontRepeatSame", 0) != 0;
  set_.rotate = xml.getValue("rotate90", 0) != 0;
  set_.rotationAngle = set_.rotate ? kRotate90Radians : 0.0f;
  float tempo = static_cast<float>(xml.getValue("tempo", 80.0));
  // Written negated so NaN is rejected too; 0 or 200000 both become 80.
  if (!(tempo >= 1.0f && tempo < 100000.0f)) {
    // A tempo of 0 would make every time infinite.
    message("tempo " + xml.getValue("tempo", std::string()) + " is not a usable tempo; 80 is used");
    tempo = 80.0f;
  }
  set_.tempoFloat = tempo;
  // 92.5 rounds to 93.
  set_.tempo = static_cast<int>(std::lround(tempo));
  set_.referenceTempo = set_.playingTempoBase = tempo;
  float adapt = static_cast<float>(xml.getValue("adaptMidiTempo", 0.0));
  set_.adaptMidiTempo = adapt;
  // Only the played tempo moves: adapt 600 with tempoMax 500 shows 500 but starts the run at 600,
  // while referenceTempo keeps the file's tempo.
  if (std::fabs(adapt) > 0.5f) {
    float clamped = std::clamp(adapt, static_cast<float>(par_.tempoMin), static_cast<float>(par_.tempoMax));
    set_.tempoFloat = clamped;
    set_.tempo = static_cast<int>(std::lround(clamped));
    set_.playingTempoBase = adapt;
  }
  set_.activeAllNotes = xml.getValue("activeAllNotes", 0) != 0;
}

void ExerciseLoader::readXmlChords(XmlSettings& xml) {
  if (!xml.pushTag("chords")) return;
  // Uses the title, so readXmlSettings must already have run.
  set_.chordSetName = ex_.title + "_chords";
  for (int i = 0; i < xml.getNumTags("chord"); ++i) {
    xml.pushTag("chord", i);
    ChordDef chord;
    chord.name = xml.getValue("name", std::string("??"));
    chord.triggerNote = xml.getValue("triggerNote", -1);
    for (int n = 0; n < xml.getNumTags("note"); ++n) chord.notes.push_back(xml.getValue("note", 60, n));
    // Chords without notes are still stored, but only a chord with notes sets chordsPresent.
    if (!chord.notes.empty()) set_.chordsPresent = true;
    set_.chords.push_back(std::move(chord));
    xml.popTag();
  }
  xml.popTag();
}

void ExerciseLoader::readXmlMetronome(XmlSettings& xml) {
  if (!xml.pushTag("metronome")) return;
  ex_.metronomeLength = static_cast<float>(xml.getValue("length", 4));
  if (xml.pushTag("loop")) {
    for (int i = 0; i < xml.getNumTags("note"); ++i) {
      std::string v = xml.getValue("note", std::string("2,44,0.7,80,2"), i);
      int instrument = 2, note = 44, velocity = 80;
      float duration = 0.7f, start = 2;
      // sscanf fills fields in order, so on a short line the fields before the break keep parsed
      // values and the rest keep these defaults.
      if (std::sscanf(v.c_str(), "%d,%d,%f,%d,%f", &instrument, &note, &duration, &velocity, &start) != 5)
        message("metronome note \"" + v + "\" is not instrument,note,duration,velocity,beat");
      MetronomeNote m;
      // The file counts instruments from 1; out-of-range instruments stay in the pattern but mark
      // nothing needed.
      m.instrument = instrument - 1;
      m.note = note;
      m.velocity = velocity;
      m.duration = duration;
      m.start = start;
      if (m.instrument >= 0 && m.instrument < kMaxInstruments) ex_.instrumentNeeded[m.instrument] = true;
      ex_.metronome.push_back(m);
    }
    xml.popTag();
  }
  xml.popTag();
  finishMetronome();
}

// Beats in the file count from 1. With length 4, beat 4 and duration 1.5 give start 3 and end 4.5,
// wrapped to 0.5; the end wraps only once, so a note longer than the loop ends past it.
void ExerciseLoader::finishMetronome() {
  for (MetronomeNote& m : ex_.metronome) {
    m.start -= 1;
    m.end = m.start + m.duration;
    if (m.end > ex_.metronomeLength) m.end -= ex_.metronomeLength;
  }
}

void ExerciseLoader::readXmlLyrics(XmlSettings& xml) {
  if (!xml.pushTag("lyrics")) return;
  for (int i = 0; i < xml.getNumTags("line"); ++i) {
    xml.pushTag("line", i);
    LyricLine line;
    std::string pos = xml.getValue("pos", std::string("0-0.1"));
    // "2.5-4" gives start 2.5 and end 4.
    if (std::sscanf(pos.c_str(), "%f-%f", &line.start, &line.end) != 2)
      message("lyric position \"" + pos + "\" is not start-end");
    line.text = barsToLineBreaks(xml.getValue("text", std::string(" ")));
    ex_.lyrics.push_back(std::move(line));
    xml.popTag();
  }
  xml.popTag();
}

void ExerciseLoader::loadMidi(const std::string& path, int low, int high) {
  std::vector<std::string> names = env_.instrumentNames();
  MidiSongContext ctx{set_, ex_, names, par_.metronomeVolume, log_};
  song_.load(path, low, high, ctx);
  // MidiSong's messages get the MIDI path as prefix, not the load's name, unless they already
  // start with it.
  for (const std::string& m : song_.messages())
    messages_.push_back(m.compare(0, path.size(), path) == 0 ? m : path + ": " + m);
}

void ExerciseLoader::loadAudio(const std::string& path) {
  if (env_.accompanimentLoaded()) env_.unloadAccompaniment();
  if (!env_.loadAccompaniment(path)) message("cannot load the audio file " + path);
}

// The first layout sets the key count, and rebuildKeys runs even for an empty layout. The front
// and back offsets are taken as the lowest and highest keys. Root 48, offsets 0..12, low 55: 48 <
// 55, so transpose rises by 12 to reach 60. The downward pass runs last, so when both bounds
// cannot hold the high one wins.
void ExerciseLoader::fitLayout() {
  const KeyLayout& l = ex_.layouts.front();
  par_.numberOfKeys = static_cast<int>(l.offsets.size());
  env_.rebuildKeys(par_.numberOfKeys);
  if (l.offsets.empty()) return;
  int low = env_.instrumentLowestNote(), high = env_.instrumentHighestNote();
  // Bounded: an instrument range narrower than the layout cannot be satisfied.
  for (int i = 0; i < 11 && l.offsets.front() + l.root + par_.transpose < low; ++i) {
    par_.transpose += 12;
    if (log_) *log_ << "octave++\n";
  }
  for (int i = 0; i < 11 && high < l.offsets.back() + l.root + par_.transpose; ++i) {
    par_.transpose -= 12;
    if (log_) *log_ << "octave--\n";
  }
}

void ExerciseLoader::commonEnd() {
  // 0.25 becomes 0.234375; with no notes the start value 100000 stays large and leaves
  // par_.shortestDuration unchanged.
  ex_.shortestNote = std::max(ex_.shortestNote - kMinDuration, kMinDuration);
  par_.shortestDuration = std::min(par_.shortestDuration, ex_.shortestNote);
  double secondsPerQuarter = 60.0 / set_.tempoFloat;
  // 190 ms at tempo 120 (0.5 s a quarter) gives 380 thousandths of a quarter.
  set_.audioOffsetMilliQuarters = static_cast<int>(set_.audioOffsetMs / secondsPerQuarter);
  // Countdown 4 at tempo 120 puts position 0 2000 ms ahead.
  set_.runStartMillis = static_cast<double>(clock_.millis()) + ex_.countDown * secondsPerQuarter * 1000.0;
  buildKeyState();
  std::vector<std::string> names = env_.instrumentNames();
  // Loaded instruments the exercise does not need are unloaded and needed ones loaded, up to
  // kMaxInstruments.
  for (int i = 0; i < static_cast<int>(std::min<size_t>(names.size(), kMaxInstruments)); ++i) {
    bool loaded = env_.instrumentLoaded(i);
    if (loaded && !ex_.instrumentNeeded[i]) env_.unloadInstrument(i);
    if (!loaded && ex_.instrumentNeeded[i]) env_.loadInstrument(i);
  }
  // An empty melody has no last entry: its length is 0 (the MIDI length may extend it below).
  ex_.songLength = ex_.melody.empty() ? 0.0f : ex_.melody.back().start + ex_.melody.back().duration;
  buildBeatTimes();
  if (env_.accompanimentLoaded()) {
    // Folds the transpose into -6..6 for the audio: 10 becomes -2, -8 becomes 4.
    int pitch = par_.transpose % 12;
    if (pitch > 6) pitch -= 12;
    if (pitch < -6) pitch += 12;
    env_.setAccompanimentPitch(pitch);
  }
  // Runs after buildBeatTimes, which already took the MIDI length through its own max.
  if (song_.accompanimentPresent && song_.length > ex_.songLength) ex_.songLength = song_.length;
  // notesPerStep 2 with 10 notes gives 3; a one-note melody gives 1 and an empty one 0.
  set_.memorySpan = static_cast<int>(
      std::min<size_t>(ex_.melody.size(), static_cast<size_t>(std::max(par_.notesPerStep + 1, 2))));
  ex_.loaded = true;
}

void ExerciseLoader::buildKeyState() {
  // A negative key count is treated as 0, giving one entry, the centre.
  const size_t n = static_cast<size_t>(std::max(par_.numberOfKeys, 0)) + 1;
  sorvane::buildKeyState(ex_.keyState, n, ex_.layouts, ex_.melody, set_.activeAllNotes);
}

// One entry per whole quarter from 0 to ceil(length) inclusive. Tempo-map entries are taken in
// stored order once l reaches their position. Reference 60 with a change to 120 at position 2
// gives 0, 1, 2, 2.5, 3.
void ExerciseLoader::buildBeatTimes() {
  double last = std::ceil(std::max<double>(ex_.songLength, song_.length));
  if (!(last >= 0)) last = 0;  // also NaN
  if (last > kMaxBeatTimes) {
    // Formatted as a double: the length may be beyond any integer type.
    char quarters[32];
    std::snprintf(quarters, sizeof quarters, "%.0f", last);
    message(std::string("the song is ") + quarters +
            " quarters long; timing is kept for the first " + std::to_string(static_cast<int>(kMaxBeatTimes)));
    last = kMaxBeatTimes;
  }
  set_.beatTimes.clear();
  float tempo = set_.referenceTempo;
  size_t next = 0;
  double seconds = 0;
  for (int l = 0; l <= static_cast<int>(last); ++l) {
    while (next < song_.tempoMap.size() && l >= song_.tempoMap[next].position) tempo = song_.tempoMap[next++].bpm;
    set_.beatTimes.push_back(seconds);
    seconds += 60.0 / tempo;
  }
}

}  // namespace sorvane
