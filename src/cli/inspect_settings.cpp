/*
 * Prints the settings files for the inspect command, in text or as JSON. Each value is first
 * flattened into a typed Field row, so one list of rows drives both the aligned text columns and
 * the JSON keys. The binary parameter file is decoded twice: once through PersistedParameters,
 * which decides validity and the locked-button list, and once through decodeRecord, which shows
 * the record as stored even when it is not valid. The text configuration files are chosen by file
 * name and parsed by their own readers. Their status is 1 as soon as the reader counted a problem.
 */
#include "cli/inspect_settings.h"

#include <sstream>

#include "platform/file_read.h"
#include "platform/json_writer.h"
#include "settings/chords_file.h"
#include "settings/persisted_parameters.h"
#include "settings/scales_file.h"
#include "settings/text_settings.h"

namespace sorvane {

namespace {

// One printable field: a name and a typed value.
struct Field {
  // Tagged value: only the member matching type is read. Int and Bool use i, Real uses d, and Text
  // uses s.
  enum Type { Int, Real, Bool, Text };
  Field(const char* n, Type t) : name(n), type(t) {}
  const char* name;
  Type type;
  int64_t i = 0;
  double d = 0;
  std::string s;
};

// A bool is stored in i as 0 or 1, and the printers turn it back into on/off or true/false.
Field intField(const char* n, int64_t v) { Field f(n, Field::Int); f.i = v; return f; }
Field realField(const char* n, double v) { Field f(n, Field::Real); f.d = v; return f; }
Field boolField(const char* n, bool v) { Field f(n, Field::Bool); f.i = v; return f; }
Field textField(const char* n, const std::string& v) { Field f(n, Field::Text); f.s = v; return f; }

// The order of this list is the output order in both text and JSON, so a record member added later
// appears only once a row is added here. The version is shown as text through versionText.
std::vector<Field> recordFields(const ParameterRecord& r) {
  return {intField("velocitySensitivity", r.velocitySensitivity), intField("numberOfKeys", r.numberOfKeys),
          intField("dwellTime", r.dwellTime), boolField("interfaceSound", r.interfaceSound),
          boolField("shortGuideLine", r.shortGuideLine), boolField("addThird", r.addThird),
          boolField("addFifth", r.addFifth), boolField("addSeventh", r.addSeventh),
          boolField("reverb", r.reverb), boolField("distanceControlsVolume", r.distanceControlsVolume),
          boolField("replaySameNote", r.replaySameNote), intField("transpose", r.transpose),
          intField("firstNote", r.firstNote), boolField("semitonesShown", r.semitonesShown),
          realField("innerRadiusFactor", r.innerRadiusFactor), realField("outerRadiusFactor", r.outerRadiusFactor),
          realField("semitonesRadiusFactor", r.semitonesRadiusFactor), boolField("circleRotated", r.circleRotated),
          boolField("clickWithMouse", r.clickWithMouse), intField("notesPerStep", r.notesPerStep),
          boolField("dwellTimeForNotes", r.dwellTimeForNotes), intField("notation", r.notation),
          textField("version", r.versionText()), intField("buttonAliveTime", r.buttonAliveTime),
          boolField("flashingVisualHelp", r.flashingVisualHelp), boolField("lyricsOnNotes", r.lyricsOnNotes),
          boolField("ignoreSamplesAfterBlink", r.ignoreSamplesAfterBlink),
          boolField("smoothKeyVelocity", r.smoothKeyVelocity), intField("gazeResponsiveness", r.gazeResponsiveness)};
}

// Reals use the stream's default format of six significant digits, so 0.123456789 prints as
// 0.123457. Text is put between quotes with no escaping.
std::string fieldText(const Field& f) {
  std::ostringstream o;
  switch (f.type) {
    case Field::Int: o << f.i; break;
    case Field::Real: o << f.d; break;
    case Field::Bool: o << (f.i ? "on" : "off"); break;
    case Field::Text: o << '"' << f.s << '"'; break;
  }
  return o.str();
}

// A Bool becomes a JSON boolean here, while the text form prints "on" or "off".
void writeField(JsonWriter& w, const Field& f) {
  w.key(f.name);
  switch (f.type) {
    case Field::Int: w.value(f.i); break;
    case Field::Real: w.value(f.d); break;
    case Field::Bool: w.value(f.i != 0); break;
    case Field::Text: w.value(f.s); break;
  }
}

void printFields(std::ostream& out, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    std::string name = f.name;
    // Pads the name with spaces to at least 24 characters and keeps longer names whole. For
    // example, "velocitySensitivity" (19 characters) gets 5 spaces plus the separating space, so
    // values line up in one column.
    name.resize(std::max<size_t>(name.size(), 24), ' ');
    out << "  " << name << " " << fieldText(f) << "\n";
  }
}

void writeStrings(JsonWriter& w, const char* key, const std::vector<std::string>& list) {
  w.key(key);
  w.beginArray();
  for (const std::string& s : list) w.value(s);
  w.endArray();
}

void writeInts(JsonWriter& w, const char* key, const std::vector<int>& list) {
  w.key(key);
  w.beginArray();
  for (int v : list) w.value(v);
  w.endArray();
}

// Space-separated with no leading space: {60, 64, 67} gives "60 64 67", and an empty list gives
// "".
std::string joinInts(const std::vector<int>& v) {
  std::ostringstream o;
  for (size_t i = 0; i < v.size(); ++i) o << (i ? " " : "") << v[i];
  return o.str();
}

// Three decimal numbers separated by spaces, for example "255 128 0". Several colors are joined
// into one text field elsewhere.
std::string colorText(Color c) {
  return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

}  // namespace

// Any ".dat" file is accepted, whatever its name.
bool isParameterFile(const std::string& path) { return lowerExtension(path) == "dat"; }

// Only these exact names match, case-insensitively, so "my-scales.txt" is not accepted.
bool isConfigTextFile(const std::string& path) {
  const std::string n = lowerFileName(path);
  return n == "scales.txt" || n == "chords.txt" || n == "settings.txt";
}

int inspectParameterFile(const InspectOptions& opt, std::ostream& out, std::ostream& err) {
  // Same reader and cap as the program's start: a folder or /dev/zero is refused, not read.
  std::string raw;
  const FileReadResult read = readRegularFile(opt.path, kMaxParameterFileBytes, &raw);
  if (!read.ok()) {
    err << "sorvane inspect: " << read.error << "\n";
    return 1;
  }
  // The decoders take a byte pointer and size, so the text buffer is copied into uint8_t bytes.
  const std::vector<uint8_t> bytes(raw.begin(), raw.end());
  PersistedParameters p;
  std::vector<std::string> reset;
  // decode fills reset with one message per value it had to put back, and returns false when the
  // whole file is rejected.
  const bool valid = p.decode(bytes.data(), bytes.size(), &reset);
  ParameterRecord asStored;
  // Runs independently of decode's result, so a file of another version can still show its record,
  // labelled "(as stored)" in text.
  const bool hasRecord = decodeRecord(bytes.data(), bytes.size(), &asStored);
  std::vector<std::string> messages;
  for (const std::string& m : reset) messages.push_back(opt.path + ": " + m);
  if (!valid)
    messages.push_back(opt.path + ": not a settings file of version " + kParameterVersion +
                       " (or its locked-button list is broken); the program would use factory defaults");
  if (opt.json) {
    JsonWriter w(out);
    w.beginObject();
    w.field("file", opt.path);
    w.field("kind", "parameters");
    w.field("size", static_cast<int64_t>(bytes.size()));
    w.field("valid", valid);
    if (hasRecord) {
      w.key("record");
      w.beginObject();
      for (const Field& f : recordFields(asStored)) writeField(w, f);
      w.endObject();
    }
    // JSON writes the locked list whatever valid is, while the text form lists it only when valid.
    writeStrings(w, "lockedButtons", p.lockedButtons);
    writeStrings(w, "messages", messages);
    w.endObject();
  } else {
    out << opt.path << ": " << bytes.size() << " bytes\n";
    if (hasRecord) {
      out << "record" << (valid ? "" : " (as stored)") << ":\n";
      printFields(out, recordFields(asStored));
    }
    if (valid) {
      out << "locked buttons (" << p.lockedButtons.size() << "):\n";
      for (const std::string& n : p.lockedButtons) out << "  " << n << "\n";
    }
    for (const std::string& m : messages) out << m << "\n";
  }
  // The status follows validity alone: reset messages by themselves still give 0.
  return valid ? 0 : 1;
}

namespace {

// The text form shows the root, the semitones switch and the key offsets. The start position
// appears only in JSON.
int inspectScales(const InspectOptions& opt, const std::string& text, std::ostream& out) {
  std::vector<KeyLayout> scales;
  ConfigMessages m;
  parseScales(text, opt.path, &scales, &m);
  if (opt.json) {
    JsonWriter w(out);
    w.beginObject();
    w.field("file", opt.path);
    w.field("kind", "scales");
    w.key("scales");
    w.beginArray();
    for (const KeyLayout& s : scales) {
      w.beginObject();
      w.field("name", s.name);
      w.field("root", s.root);
      writeInts(w, "offsets", s.offsets);
      w.field("start", static_cast<double>(s.start));
      w.field("semitones", s.semitonesAllowed);
      w.endObject();
    }
    w.endArray();
    writeStrings(w, "messages", m.lines);
    w.endObject();
  } else {
    out << opt.path << ": " << scales.size() << " scales\n";
    for (const KeyLayout& s : scales)
      out << "  " << s.name << ": root " << s.root << ", semitones " << (s.semitonesAllowed ? "on" : "off")
          << ", keys " << joinInts(s.offsets) << "\n";
    m.print(out);
  }
  return m.problems == 0 ? 0 : 1;
}

// Each chord set prints on one line in text as "name (notes)" pairs.
int inspectChords(const InspectOptions& opt, const std::string& text, std::ostream& out) {
  std::vector<ChordSet> sets;
  ConfigMessages m;
  parseChords(text, opt.path, &sets, &m);
  if (opt.json) {
    JsonWriter w(out);
    w.beginObject();
    w.field("file", opt.path);
    w.field("kind", "chords");
    w.key("chordSets");
    w.beginArray();
    for (const ChordSet& s : sets) {
      w.beginObject();
      w.field("name", s.name);
      w.key("chords");
      w.beginArray();
      for (const Chord& c : s.chords) {
        w.beginObject();
        w.field("name", c.name);
        writeInts(w, "notes", c.notes);
        w.endObject();
      }
      w.endArray();
      w.endObject();
    }
    w.endArray();
    writeStrings(w, "messages", m.lines);
    w.endObject();
  } else {
    out << opt.path << ": " << sets.size() << " chord sets\n";
    for (const ChordSet& s : sets) {
      out << "  " << s.name << ":";
      for (const Chord& c : s.chords) out << " " << c.name << " (" << joinInts(c.notes) << ")";
      out << "\n";
    }
    m.print(out);
  }
  return m.problems == 0 ? 0 : 1;
}

// The keys are the names the settings file uses. The twelve note keys are paired by index with
// noteColors[0..11]. "colors" joins the normal, selected and third colors into nine numbers.
std::vector<Field> settingFields(const TextSettings& s) {
  static const char* const kNoteKeys[12] = {"color_do", "color_do#", "color_re", "color_re#",
                                            "color_mi", "color_fa",  "color_fa#", "color_sol",
                                            "color_sol#", "color_la", "color_la#", "color_si"};
  std::vector<Field> f = {
      textField("colors", colorText(s.buttonNormal) + " " + colorText(s.buttonSelected) + " " +
                              colorText(s.thirdColor)),
      textField("calibrateCommand", s.calibrateCommand), intField("startInFullscreen", s.startInFullscreen),
      intField("Greek", s.greek), textField("communicationCommand", s.communicationCommand),
      intField("innerRelease", s.innerRelease), intField("oldColor", s.oldColor),
      intField("gazeWarning", s.gazeWarning), realField("mouseResponsiveness", s.mouseResponsiveness),
      intField("gazeCircleOnStart", s.gazeCircleOnStart), intField("filterOutAfterBlink", s.filterOutAfterBlink),
      intField("fixationDispersion", s.fixationDispersion)};
  for (size_t i = 0; i < 12; ++i) f.push_back(textField(kNoteKeys[i], colorText(s.noteColors[i])));
  f.push_back(textField("backgroundcolor", colorText(s.backgroundColor)));
  f.push_back(textField("midicc_distance", joinInts(s.midiccDistance)));
  f.push_back(intField("midicc_noteName", s.midiccNoteName));
  f.push_back(intField("playWithRobot", s.playWithRobot));
  f.push_back(intField("hideNotUsedNotes", s.hideNotUsedNotes));
  f.push_back(textField("oscListenAddress", s.oscListenAddress));
  return f;
}

int inspectTextSettings(const InspectOptions& opt, const std::string& text, std::ostream& out) {
  TextSettings s;
  ConfigMessages m;
  parseTextSettings(text, opt.path, &s, &m);
  if (opt.json) {
    JsonWriter w(out);
    w.beginObject();
    w.field("file", opt.path);
    w.field("kind", "settings");
    w.key("settings");
    w.beginObject();
    for (const Field& f : settingFields(s)) writeField(w, f);
    w.endObject();
    writeStrings(w, "messages", m.lines);
    w.endObject();
  } else {
    out << opt.path << ":\n";
    printFields(out, settingFields(s));
    m.print(out);
  }
  return m.problems == 0 ? 0 : 1;
}

}  // namespace

// The two named files have their own readers. Any other name, which through the table can only be
// "settings.txt", goes to the general settings reader.
int inspectConfigTextFile(const InspectOptions& opt, std::ostream& out, std::ostream& err) {
  std::string text;
  FileReadResult why;
  if (!readTextFile(opt.path, &text, &why)) {
    err << "sorvane inspect: " << why.error << "\n";
    return 1;
  }
  const std::string name = lowerFileName(opt.path);
  if (name == "scales.txt") return inspectScales(opt, text, out);
  if (name == "chords.txt") return inspectChords(opt, text, out);
  return inspectTextSettings(opt, text, out);
}

}  // namespace sorvane
