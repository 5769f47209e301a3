/*
 * Turns the text of a play script into time-sorted ScriptEvents. Lines are split out, blank, '#'
 * and "filtered" lines are dropped, and each remaining line is split on commas into trimmed
 * fields. parseLine then checks the time and the event kind and fills one event, or returns a
 * problem that parsePlayScript prefixes with "FILE:LINE". Key names go both ways through one
 * table: scriptKeyName for writing scripts, scriptKeyFromName for reading them.
 */
#include "app/play_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/keys.h"

namespace sorvane {
namespace {

// One entry of the name table: the word a script uses and the key code it stands for.
struct NamedKey {
  const char* name;
  int key;
};

// Searched before the single-character rule in both directions, so ' ' is written as "space" and
// ',' as "comma"; a literal ',' would split the field.
constexpr NamedKey kNamedKeys[] = {
    {"space", ' '},          {"comma", ','},           {"left", kKeyLeft},         {"right", kKeyRight},
    {"up", kKeyUp},          {"down", kKeyDown},       {"enter", kKeyReturn},      {"escape", kKeyEscape},
    {"tab", kKeyTab},        {"backspace", kKeyBackspace}, {"delete", kKeyDelete},
};

// A trailing newline gives a final empty line, and empty text gives one empty line: "a\nb\n"
// yields "a", "b", "".
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Always returns at least one field, even for an empty line, so callers may read f[0]; "12, key
// ,a" gives "12", "key", "a".
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    std::string f = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t a = f.find_first_not_of(" \t\r"), b = f.find_last_not_of(" \t\r");
    fields.push_back(a == std::string::npos ? std::string() : f.substr(a, b - a + 1));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// strtod must use up the whole string, so "12ms" fails. Infinities, NaN and magnitudes above 1e9
// are rejected.
bool parseNumber(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e9) return false;
  *out = v;
  return true;
}

// One line into `e`; the problem otherwise.
std::string parseLine(const std::vector<std::string>& f, ScriptEvent* e) {
  double t = 0;
  // Fractions are accepted and then truncated: "12.7" becomes 12 ms.
  if (!parseNumber(f[0], &t) || t < 0) return "the time '" + f[0] + "' is not a number of milliseconds >= 0";
  e->tMs = static_cast<int64_t>(t);
  // A line with only a time has an empty kind and is reported as an unknown event.
  const std::string& kind = f.size() > 1 ? f[1] : std::string();
  const auto point = [&](ScriptEventKind k) -> std::string {
    double x = 0, y = 0;
    // Alt is accepted only on click, and only as a fifth field that is exactly "alt".
    // "1,gaze,5,5,alt" has five fields and no alt, so it fails the count check.
    const bool alt = k == ScriptEventKind::Click && f.size() == 5 && f[4] == "alt";
    if ((f.size() != 4 && !alt) || !parseNumber(f[2], &x) || !parseNumber(f[3], &y)) return kind + " needs x,y";
    e->alt = alt;
    e->kind = k;
    e->x = static_cast<float>(x);
    e->y = static_cast<float>(y);
    return {};
  };
  // keyup passes altAllowed false, so "t,keyup,a,alt" is an error while key and keydown accept it.
  const auto key = [&](ScriptEventKind k, bool altAllowed) -> std::string {
    if (f.size() < 3 || f.size() > 4) return kind + " needs a key name";
    e->kind = k;
    e->key = scriptKeyFromName(f[2]);
    if (e->key < 0) return "unknown key '" + f[2] + "'";
    if (f.size() == 4) {
      if (!altAllowed || f[3] != "alt") return "unexpected '" + f[3] + "' after the key";
      e->alt = true;
    }
    return {};
  };
  if (kind == "gaze") return point(ScriptEventKind::Gaze);
  if (kind == "mouse") return point(ScriptEventKind::Mouse);
  if (kind == "click") return point(ScriptEventKind::Click);
  if (kind == "key") return key(ScriptEventKind::Key, true);
  if (kind == "keydown") return key(ScriptEventKind::KeyDown, true);
  if (kind == "keyup") return key(ScriptEventKind::KeyUp, false);
  if (kind == "end") {
    e->kind = ScriptEventKind::End;
    // Any field after "end" makes the line an error; the kind already set does not matter because
    // the event is then dropped.
    return f.size() == 2 ? std::string() : "end takes no arguments";
  }
  return "unknown event '" + kind + "' (gaze, mouse, click, key, keydown, keyup, end)";
}

}  // namespace

std::string scriptKeyName(int key) {
  for (const NamedKey& k : kNamedKeys)
    if (k.key == key) return k.name;
  // Printable ASCII other than space is written as itself. Any other code becomes "key<n>", which
  // scriptKeyFromName answers with -1.
  if (key > 32 && key < 127) return std::string(1, static_cast<char>(key));
  return "key" + std::to_string(key);
}

int scriptKeyFromName(const std::string& name) {
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) return k.key;
  // The range test runs on the char itself, so bytes above 127 are refused wherever char is
  // signed.
  if (name.size() == 1 && name[0] > 32 && name[0] < 127) return static_cast<unsigned char>(name[0]);
  return -1;
}

// Only codes below 128 are lowered, so 'A' comes up as 'a' while special key codes pass through
// unchanged.
int releasedKey(int key) { return key < 128 ? std::tolower(key) : key; }

bool parsePlayScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>* events,
                     std::vector<std::string>* errors) {
  // `events` is cleared but `errors` is only appended to, so messages already in it also make the
  // result false.
  events->clear();
  const std::vector<std::string> lines = textLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& raw = lines[i];
    const size_t first = raw.find_first_not_of(" \t\r");
    if (first == std::string::npos || raw[first] == '#') continue;
    const std::vector<std::string> f = splitFields(raw);
    // Recorder "filtered" lines are skipped before the time is checked, so a filtered line with a
    // bad time raises no error.
    if (f.size() >= 2 && f[1] == "filtered") continue;
    ScriptEvent e;
    // Line numbers are 1-based and count blank and comment lines, so they match the file as seen
    // in an editor.
    e.line = static_cast<int>(i + 1);
    const std::string problem = parseLine(f, &e);
    if (!problem.empty()) {
      errors->push_back(name + ":" + std::to_string(i + 1) + ": " + problem);
      continue;
    }
    events->push_back(e);
  }
  // A line at 500 ms written after one at 600 ms moves ahead of it, and each event keeps its own
  // line number for later messages.
  std::stable_sort(events->begin(), events->end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.tMs < b.tMs; });
  return errors->empty();
}

}  // namespace sorvane
