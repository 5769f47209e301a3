/*
 * Parses "key value" settings text into TextSettings through a table of keys, each pairing a name
 * with a reader that parses its value in place. parseTextSettings reads a word and looks it up. It
 * consumes one separator unless the value is the whole line, then calls the key's reader. On
 * failure it restores a copy of the settings taken before the call and reports the line.
 * loadTextSettings resets to defaults and reads the shipped file, and loadLayeredTextSettings
 * parses the user's file over the same struct without resetting, so only the keys the user gives
 * change.
 */
#include "settings/text_settings.h"

#include <algorithm>
#include <functional>

#include "platform/ipv4.h"
#include "settings/text_scanner.h"

namespace sorvane {

namespace {

constexpr int kMaxController = 127;

bool readColor(TextScanner& in, Color* c) {
  int v[3];
  // Line breaks may fall between the three numbers, and each must be 0..255. The colour is
  // assigned only after all three pass, so a failure leaves it unchanged.
  for (int& x : v)
    if (!in.readInt(&x, true) || x < 0 || x > 255) return false;
  *c = Color(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]));
  return true;
}

// Reads a value into the settings; false when it does not parse (the field
// keeps its value).
using ValueReader = std::function<bool(TextScanner&, TextSettings*, ConfigMessages*, const std::string& file)>;

struct Key {
  const char* name;
  bool takesWholeLine;  // the value is the rest of the line, blank after the key included
  ValueReader read;
};

ValueReader intField(int TextSettings::*field) {
  return [field](TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
    // readInt writes only on success, so a bad value leaves the field as it was.
    return in.readInt(&(s->*field), true);
  };
}

// An on/off key: any non-zero number turns it on (stored as 1).
ValueReader flagField(int TextSettings::*field) {
  return [field](TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
    int v = 0;
    if (!in.readInt(&v, true)) return false;
    // Example: 5 or -1 store 1, and 0 stores 0.
    s->*field = v != 0 ? 1 : 0;
    return true;
  };
}

ValueReader colorField(Color TextSettings::*field) {
  return [field](TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
    return readColor(in, &(s->*field));
  };
}

ValueReader noteColor(size_t index) {
  return [index](TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
    return readColor(in, &s->noteColors[index]);
  };
}

ValueReader textField(std::string TextSettings::*field) {
  return [field](TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
    // Never fails: an empty rest of line gives an empty string. The blank after the key is kept,
    // because the caller does not consume it for whole-line keys.
    s->*field = in.restOfLine();
    return true;
  };
}

bool readColors(TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
  Color c[3];
  for (Color& x : c)
    if (!readColor(in, &x)) return false;
  // All three colours are read before any of them is stored.
  s->buttonNormal = c[0];
  s->buttonSelected = c[1];
  s->thirdColor = c[2];
  return true;
}

bool readController(TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
  int v = 0;
  if (!in.readInt(&v, true) || v < 0 || v > kMaxController) return false;
  s->midiccNoteName = v;
  return true;
}

// Numbers each followed by one separator, up to the end of the line.
bool readControllerList(TextScanner& in, TextSettings* s, ConfigMessages* m, const std::string& file) {
  bool any = false;
  for (;;) {
    const int line = in.line();
    int v = 0;
    // readInt without crossLines stays on this line. The reader returns false only when the first
    // number is missing; after that, the list ends wherever no number follows.
    if (!in.readInt(&v)) return any;
    any = true;
    // An out-of-range controller is reported on its own and skipped, while the rest of the list is
    // still read and the key counts as valid.
    if (v < 0 || v > kMaxController) {
      m->problem(file, line, "controller " + std::to_string(v) + " of \"midicc_distance\" is outside 0..127; ignored");
    } else {
      s->midiccDistance.push_back(v);
    }
    if (in.atLineEnd()) return true;
    // Whatever single character follows a number is taken as the separator.
    in.get();
    if (in.atLineEnd()) return true;
  }
}

bool readResponsiveness(TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
  return in.readReal(&s->mouseResponsiveness, true);
}

// A dotted IPv4 address; names are refused, so start-up never waits for a
// name server.
bool readListenAddress(TextScanner& in, TextSettings* s, ConfigMessages*, const std::string&) {
  std::string word;
  while (!in.eof() && !in.atLineEnd() && in.peek() != ' ' && in.peek() != '\t') word.push_back(in.get());
  std::array<uint8_t, 4> ip{};
  // parseIpv4 serves only as a check here; the text itself is what gets stored.
  if (!parseIpv4(word, &ip)) return false;
  s->oscListenAddress = word;
  return true;
}

const std::vector<Key>& keys() {
  // Built once, on first use. The order matters only for textSettingKeys, and lookups match names
  // exactly, case included.
  static const std::vector<Key> table = {
      {"colors", false, readColors},
      {"calibrateCommand", true, textField(&TextSettings::calibrateCommand)},
      {"startInFullscreen", false, intField(&TextSettings::startInFullscreen)},
      {"Greek", false, intField(&TextSettings::greek)},
      {"communicationCommand", true, textField(&TextSettings::communicationCommand)},
      {"innerRelease", false, intField(&TextSettings::innerRelease)},
      {"oldColor", false, flagField(&TextSettings::oldColor)},
      {"gazeWarning", false, intField(&TextSettings::gazeWarning)},
      {"mouseResponsiveness", false, readResponsiveness},
      {"gazeCircleOnStart", false, flagField(&TextSettings::gazeCircleOnStart)},
      {"filterOutAfterBlink", false, intField(&TextSettings::filterOutAfterBlink)},
      {"fixationDispersion", false, intField(&TextSettings::fixationDispersion)},
      {"color_do", false, noteColor(0)},
      {"color_do#", false, noteColor(1)},
      {"color_re", false, noteColor(2)},
      {"color_re#", false, noteColor(3)},
      {"color_mi", false, noteColor(4)},
      {"color_fa", false, noteColor(5)},
      {"color_fa#", false, noteColor(6)},
      {"color_sol", false, noteColor(7)},
      {"color_sol#", false, noteColor(8)},
      {"color_la", false, noteColor(9)},
      {"color_la#", false, noteColor(10)},
      {"color_si", false, noteColor(11)},
      {"backgroundcolor", false, colorField(&TextSettings::backgroundColor)},
      {"midicc_distance", false, readControllerList},
      {"midicc_noteName", false, readController},
      {"playWithRobot", false, intField(&TextSettings::playWithRobot)},
      {"hideNotUsedNotes", false, flagField(&TextSettings::hideNotUsedNotes)},
      {"supportContact", true, textField(&TextSettings::supportContact)},
      {"oscListenAddress", false, readListenAddress},
  };
  return table;
}

const Key* findKey(const std::string& word) {
  for (const Key& k : keys())
    if (word == k.name) return &k;
  return nullptr;
}

std::string readWord(TextScanner& in) {
  std::string w;
  // Stops at blanks and line breaks, but not at '\f' or '\v'.
  while (!in.eof() && in.peek() != ' ' && in.peek() != '\t' && in.peek() != '\n' && in.peek() != '\r')
    w.push_back(in.get());
  return w;
}

}  // namespace

const std::vector<std::string>& textSettingKeys() {
  // Built once from the table, keeping its order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Key& k : keys()) n.push_back(k.name);
    return n;
  }();
  return names;
}

void parseTextSettings(const std::string& text, const std::string& file, TextSettings* s,
                       ConfigMessages* messages, std::vector<std::string>* given) {
  TextScanner in(text);
  // A list key replaces an earlier layer's list; repeated in one file, it adds.
  bool controllerListSeen = false;
  for (;;) {
    in.skipWhitespace();
    if (in.eof()) break;
    // Only a '#' where a word would start begins a comment, and the whole rest of that line is
    // dropped.
    if (in.peek() == '#') {
      in.restOfLine();
      continue;
    }
    const int line = in.line();
    const std::string word = readWord(in);
    const Key* key = findKey(word);
    // An unknown word's value is then read as the next word and, since it is not a key, is skipped
    // the same way.
    if (!key) continue;  // unknown words, and the values after them, are skipped
    // For whole-line keys the blank stays in the value.
    if (!key->takesWholeLine && !in.atLineEnd()) in.get();  // the separating blank
    // The snapshot is taken before the list is cleared below, so a failing midicc_distance value
    // brings back the earlier layer's list.
    TextSettings before = *s;
    // Example: a shipped list of 1 2, then a user file giving midicc_distance 5 and later
    // midicc_distance 6, ends as 5 6.
    if (std::string(key->name) == "midicc_distance" && !controllerListSeen) {
      s->midiccDistance.clear();
      controllerListSeen = true;
    }
    if (!key->read(in, s, messages, file)) {
      *s = before;
      messages->problem(file, line, std::string("value of \"") + key->name + "\" is not valid; default kept");
    } else if (given && std::find(given->begin(), given->end(), key->name) == given->end()) {
      given->push_back(key->name);
    }
  }
}

bool loadTextSettings(const std::string& resourceFolder, TextSettings* s, ConfigMessages* messages) {
  *s = TextSettings();
  const std::string path = resourceFolder + "settings.txt";
  std::string text;
  FileReadResult why;
  if (!readTextFile(path, &text, &why)) {
    if (why.status == FileReadStatus::Missing) {
      messages->problem(path, "cannot be opened; every setting keeps its default");
    } else {
      messages->problem(path, why.reason + "; every setting keeps its default");
    }
    return false;
  }
  parseTextSettings(text, path, s, messages);
  return true;
}

bool loadLayeredTextSettings(const std::string& resourceFolder, const std::string& userFolder, TextSettings* s,
                             ConfigMessages* messages) {
  const bool shipped = loadTextSettings(resourceFolder, s, messages);
  // With no user folder, only the shipped file applies.
  if (userFolder.empty()) return shipped;
  const std::string path = userFolder + "settings.txt";
  std::string text;
  FileReadResult why;
  if (!readTextFile(path, &text, &why)) {
    // A missing user file is silent; other read failures are reported, and the shipped values
    // stay.
    if (why.status != FileReadStatus::Missing) messages->problem(path, why.reason + "; the shipped settings are used");
    return shipped;
  }
  std::vector<std::string> given;
  parseTextSettings(text, path, s, messages, &given);
  std::string list;
  // Joins the names with ", ", for example "Greek, colors".
  for (const std::string& k : given) list += (list.empty() ? "" : ", ") + k;
  messages->note(path + ": " + (given.empty() ? std::string("sets no known key") : "sets " + list));
  return shipped;
}

}  // namespace sorvane
