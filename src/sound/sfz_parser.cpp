/*
 * Parses SFZ text line by line into the sound. Headers choose what the following opcodes build:
 * the group template, the current region, or the control settings. Each region is handed to the
 * sound when the next header comes or the text ends. A new region starts as a copy of the group
 * template, so group opcodes act as defaults that the region's own opcodes override. parse()
 * drives the loop, handleTag() switches the target, and handleParameter() routes sample paths,
 * control settings and other opcodes to applyOpcode(). Problems are reported to the sound with the
 * current line number and parsing goes on, except after an unterminated tag.
 */
#include "sound/sfz_parser.h"

#include <charconv>
#include <cstring>

#include "sound/sfz_sound.h"

namespace sorvane {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The written name matches when it is the known name or a leading part of it.
bool nameMatches(const std::string& written, const char* known) {
  // So "lo" matches "lokey" and "hi" matches "hikey"; text longer than the known name, or
  // differing from it, never matches.
  size_t n = written.size();
  return n <= std::strlen(known) && std::memcmp(written.data(), known, n) == 0;
}

// An optional sign and digits from the start of the text; 0 when none.
int64_t readInteger(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Digits past about the sixteenth are read but no longer added, which keeps the value far from
    // int64 overflow.
    if (v < 1000000000000000LL) v = v * 10 + (text[i] - '0');
  }
  return negative ? -v : v;
}

uint32_t readUnsigned(const std::string& text) { return static_cast<uint32_t>(readInteger(text)); }
// Passing through uint32_t wraps the value to 32 bits: "-1" gives -1 here, while readUnsigned of
// "-1" gives 4294967295.
int32_t readInt32(const std::string& text) {
  return static_cast<int32_t>(static_cast<uint32_t>(readInteger(text)));
}

float readFloat(const std::string& text) {
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars accepts no leading '+', so it is skipped here; text that has neither a digit nor a
  // point after the sign reads as 0.
  if (b != e && *b == '+') ++b;
  const char* digits = b != e && *b == '-' ? b + 1 : b;
  if (digits == e || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return 0.0f;
  double v = 0.0;
  auto r = std::from_chars(b, e, v);
  // Text after the number is ignored, since only ec is checked; a value out of range for double
  // reads as 0.
  return r.ec == std::errc() ? static_cast<float>(v) : 0.0f;
}

// Maps the stage name left after an opcode's prefix to its field; returns null for any other name.
float* envelopeField(EnvelopeTimes& t, const std::string& which) {
  if (which == "delay") return &t.delay;
  if (which == "start") return &t.start;
  if (which == "attack") return &t.attack;
  if (which == "hold") return &t.hold;
  if (which == "decay") return &t.decay;
  if (which == "sustain") return &t.sustain;
  if (which == "release") return &t.release;
  return nullptr;
}

// Opcodes in the order names are tried.
const char* const kOpcodes[] = {
    "lokey", "hikey", "key", "lovel", "hivel", "trigger", "group", "off_by", "offset", "end",
    "loop_mode", "loop_start", "loop_end", "transpose", "tune", "pitch_keycenter",
    "pitch_keytrack", "bend_up", "bend_down", "volume", "pan", "amp_veltrack", "ampeg_delay",
    "ampeg_start", "ampeg_attack", "ampeg_hold", "ampeg_decay", "ampeg_sustain", "ampeg_release",
    "ampeg_vel2delay", "ampeg_vel2attack", "ampeg_vel2hold", "ampeg_vel2decay",
    "ampeg_vel2sustain", "ampeg_vel2release", "default_path"};

}  // namespace

// A note name counts semitones as MIDI does: "c4" is 3 + 12 x 4 + 9 = 60, "a4" is 12 + 48 + 9 =
// 69, and "c#4" and "db4" are both 61. A leading digit reads a plain number; an unknown letter has
// base 0.
int sfzNoteValue(const std::string& text) {
  if (text.empty()) return 0;
  if (text[0] >= '0' && text[0] <= '9') return readInt32(text);
  int base = 0;
  switch (text[0]) {
    case 'C': case 'c': base = 3; break;
    case 'D': case 'd': base = 5; break;
    case 'E': case 'e': base = 7; break;
    case 'F': case 'f': base = 8; break;
    case 'G': case 'g': base = 10; break;
    case 'A': case 'a': base = 12; break;
    case 'B': case 'b': base = 14; break;
    default: break;
  }
  size_t octaveAt = 1;
  if (text.size() > 1 && (text[1] == 'b' || text[1] == '#')) {
    base += text[1] == '#' ? 1 : -1;
    octaveAt = 2;
  }
  // A missing octave reads as 0, so "c" is 12.
  int64_t octave = readInteger(text.substr(std::min(octaveAt, text.size())));
  return static_cast<int>(static_cast<int32_t>(base + 12 * octave + 9));
}

void SFZFileParser::error(const std::string& message) {
  sound_.addError(message + " (line " + std::to_string(line_) + ").");
}

void SFZFileParser::skipBlanks() {
  while (p_ < end_ && isBlank(*p_)) ++p_;
}

bool SFZFileParser::atLineEnd() const { return p_ < end_ && isLineEnd(*p_); }

// Consumes CR, LF or CR LF and counts the line.
bool SFZFileParser::handleLineEnd() {
  // CR LF counts as one line end; a lone CR or LF counts as one each.
  if (*p_ == '\r') {
    ++p_;
    if (p_ < end_ && *p_ == '\n') ++p_;
  } else {
    ++p_;
  }
  ++line_;
  return true;
}

void SFZFileParser::parse(const char* text, size_t length) {
  p_ = text;
  end_ = text + length;
  // Editors on Windows start UTF-8 files with a byte-order mark.
  if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
  for (;;) {
    skipBlanks();
    if (p_ >= end_) break;
    // A '/' at the start of a line makes the rest of the line a comment.
    if (*p_ == '/') {
      while (p_ < end_ && !isLineEnd(*p_)) ++p_;
      if (p_ >= end_) break;
    }
    if (isLineEnd(*p_)) {
      handleLineEnd();
      continue;
    }
    bool stop = false;
    // Elements on one line are handled in turn; a line end is counted before the inner loop ends,
    // so line_ stays right for the messages.
    for (;;) {
      if (*p_ == '<') {
        if (!handleTag()) {
          stop = true;
          break;
        }
      } else if (*p_ == '/') {
        while (p_ < end_ && !isLineEnd(*p_)) ++p_;
      } else {
        handleParameter();
      }
      skipBlanks();
      if (p_ >= end_) {
        stop = true;
        break;
      }
      if (isLineEnd(*p_)) {
        handleLineEnd();
        break;
      }
    }
    if (stop) break;
  }
  // The last region has no header after it to finish it.
  if (building_ == Target::region) finishRegion();
}

void SFZFileParser::finishRegion() { sound_.addRegion(region_); }

// Null until a group or region is open, and again after <control>, so opcodes there become errors.
SoundRegion* SFZFileParser::target() {
  switch (building_) {
    case Target::group: return &group_;
    case Target::region: return &region_;
    default: return nullptr;
  }
}

// False after an unterminated tag: parsing ends.
bool SFZFileParser::handleTag() {
  const char* nameStart = p_ + 1;
  const char* q = nameStart;
  while (q < end_ && *q != '>' && !isLineEnd(*q)) ++q;
  if (q >= end_ || *q != '>' || q + 1 == end_) {
    error("Unterminated tag");
    return false;
  }
  std::string name(nameStart, q);
  p_ = q + 1;
  // Header names match by leading part, as opcodes do, tried as region, then group, then control.
  if (nameMatches(name, "region")) {
    // Opening any header finishes the region in progress, so each region is added once.
    if (building_ == Target::region) finishRegion();
    // The region starts from the group's settings.
    region_ = group_;
    building_ = Target::region;
    inControl_ = false;
  } else if (nameMatches(name, "group")) {
    if (building_ == Target::region) finishRegion();
    // A new group drops the previous group's settings instead of inheriting them.
    group_.clear();
    building_ = Target::group;
    inControl_ = false;
  } else if (nameMatches(name, "control")) {
    if (building_ == Target::region) finishRegion();
    group_.clear();
    building_ = Target::none;
    inControl_ = true;
  } else {
    // An unknown header is reported, and the same target stays open.
    error("Illegal tag");
  }
  return true;
}

std::string SFZFileParser::readValue() {
  const char* start = p_;
  while (p_ < end_ && !isBlank(*p_) && !isLineEnd(*p_)) ++p_;
  return std::string(start, p_);
}

// A path may hold spaces; it ends at a tab or line end, before a header
// after a space, or before the word that turns out to be the next opcode's
// name (followed by "=").
std::string SFZFileParser::readPath() {
  const char* start = p_;
  const char* possibleEnd = nullptr;
  while (p_ < end_) {
    char c = *p_;
    if (c == '\t' || isLineEnd(c)) return std::string(start, p_);
    if (c == ' ') {
      possibleEnd = p_;
      while (p_ < end_ && *p_ == ' ') ++p_;
      // A header after a space ("a.wav <region>") starts the next element.
      if (p_ < end_ && *p_ == '<') {
        p_ = possibleEnd;
        return std::string(start, possibleEnd);
      }
      continue;
    }
    // For "sample=piano C4.wav lokey=60", the space after ".wav" is the last possible end when "="
    // is met. The path is then "piano C4.wav", and p_ goes back to that space for the next opcode.
    if (c == '=') {
      if (possibleEnd) {
        p_ = possibleEnd;
        return std::string(start, possibleEnd);
      }
      // No word break before the "=": skip the rest of the token.
      while (p_ < end_ && !isBlank(*p_) && !isLineEnd(*p_)) ++p_;
      // A value such as "x=y" with no space therefore reads as empty, which handleParameter()
      // reports.
      return std::string();
    }
    ++p_;
  }
  return std::string(start, p_);
}

void SFZFileParser::handleParameter() {
  const char* start = p_;
  while (p_ < end_ && *p_ != '=' && !isBlank(*p_) && !isLineEnd(*p_)) ++p_;
  std::string name(start, p_);
  if (p_ >= end_ || *p_ != '=') {
    error("Malformed parameter");
    // A line end is left for the caller so that the line is counted.
    if (p_ < end_ && isBlank(*p_)) ++p_;
    return;
  }
  ++p_;  // "="
  // Inside <control>, only default_path is kept; other values are consumed so the line can go on.
  if (inControl_) {
    if (nameMatches(name, "default_path")) {
      // Passed with every later sample opcode until another default_path replaces it.
      defaultPath_ = readPath();
    } else {
      readValue();
      sound_.addUnsupportedOpcode(name + " (in <control>)");
    }
    return;
  }
  // sample takes a path that may hold spaces, so it is read apart from the other values.
  if (nameMatches(name, "sample")) {
    std::string path = readPath();
    if (path.empty()) {
      error("Empty sample path");
    } else if (!target()) {
      error("Adding sample outside a group or region");
    } else {
      target()->sample = sound_.addSample(path, defaultPath_);
    }
    return;
  }
  std::string value = readValue();
  // The value is read first, so the text after it is still parsed when there is no target.
  if (!target()) {
    error("Setting a parameter outside a region or group");
    return;
  }
  applyOpcode(name, value, *target());
}

void SFZFileParser::applyOpcode(const std::string& name, const std::string& value,
                                SoundRegion& r) {
  const char* op = nullptr;
  // The first known name that begins with the written one wins: "hi" resolves to hikey before
  // hivel, "off" to off_by before offset, and "loop" to loop_mode.
  for (const char* known : kOpcodes) {
    if (nameMatches(name, known)) {
      op = known;
      break;
    }
  }
  if (!op) {
    // Names that match nothing are collected as unsupported, not reported as errors.
    sound_.addUnsupportedOpcode(name);
    return;
  }
  // From here the full known name is used, so a shortened name acts as the full one. The
  // ampeg_vel2 opcodes drop their 10-letter prefix and the other ampeg_ opcodes their 6-letter
  // prefix to find the envelope field.
  std::string o = op;
  // Keys and velocities are kept in uint8_t, so only the low 8 bits of the number remain.
  if (o == "lokey") r.lokey = static_cast<uint8_t>(sfzNoteValue(value));
  else if (o == "hikey") r.hikey = static_cast<uint8_t>(sfzNoteValue(value));
  else if (o == "key") {
    // key makes the range a single note and sets it as the pitch centre.
    int note = sfzNoteValue(value);
    r.lokey = r.hikey = static_cast<uint8_t>(note);
    r.pitchKeycenter = note;
  } else if (o == "lovel") r.lovel = static_cast<uint8_t>(readInt32(value));
  else if (o == "hivel") r.hivel = static_cast<uint8_t>(readInt32(value));
  else if (o == "trigger") {
    // Any other trigger value falls back to attack.
    r.trigger = value == "release" ? TriggerKind::release
                : value == "first" ? TriggerKind::first
                : value == "legato" ? TriggerKind::legato
                                    : TriggerKind::attack;
  } else if (o == "group") r.group = readUnsigned(value);
  else if (o == "off_by") r.offBy = readUnsigned(value);
  else if (o == "offset") r.offset = readUnsigned(value);
  else if (o == "end") {
    uint32_t v = readUnsigned(value);
    // A value that reads as negative in int32, such as "-1", marks the end as negative instead of
    // setting it.
    if (static_cast<int32_t>(v) < 0) r.negativeEnd = true;
    else r.end = v;
  } else if (o == "loop_mode") {
    // An unknown mode is reported as unsupported and leaves the mode as it was.
    if (value == "no_loop") r.loopMode = LoopMode::noLoop;
    else if (value == "one_shot") r.loopMode = LoopMode::oneShot;
    else if (value == "loop_continuous") r.loopMode = LoopMode::loopContinuous;
    else sound_.addUnsupportedOpcode("loop_mode=" + value);
  } else if (o == "loop_start") r.loopStart = readUnsigned(value);
  else if (o == "loop_end") r.loopEnd = readUnsigned(value);
  else if (o == "transpose") r.transpose = readInt32(value);
  else if (o == "tune") r.tune = readInt32(value);
  else if (o == "pitch_keycenter") r.pitchKeycenter = sfzNoteValue(value);
  else if (o == "pitch_keytrack") r.pitchKeytrack = readInt32(value);
  else if (o == "bend_up") r.bendUp = readInt32(value);
  else if (o == "bend_down") r.bendDown = readInt32(value);
  else if (o == "volume") r.volume = readFloat(value);
  else if (o == "pan") r.pan = readFloat(value);
  else if (o == "amp_veltrack") r.ampVeltrack = readFloat(value);
  else if (o == "default_path") error("\"default_path\" outside of <control> tag");
  else if (o.compare(0, 9, "ampeg_vel") == 0) *envelopeField(r.ampegVeltrack, o.substr(10)) = readFloat(value);
  else *envelopeField(r.ampeg, o.substr(6)) = readFloat(value);
}

}  // namespace sorvane
