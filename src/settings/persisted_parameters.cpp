/*
 * Stores the user's parameter block in a file. encodeRecord and decodeRecord turn the 76-byte
 * record into bytes and back, field by field in offset order. encode and decode add the
 * locked-button list after the record. decode accepts the bytes only when the record's version
 * matches and the name list fits the data; only then does it apply checkRecordRanges, which puts
 * out-of-range fields back to their defaults. importFile and exportFile wrap this with file
 * reading, atomic writing and log lines, and the two setup steps at the end adjust transpose and
 * reverb around them.
 */
#include "settings/persisted_parameters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "platform/byte_io.h"
#include "platform/file_read.h"
#include "platform/file_write.h"

namespace sorvane {

std::string ParameterRecord::versionText() const {
  // The field may fill all 8 bytes without a NUL, so the scan is bounded by its size; "1.1.2"
  // gives 5 characters.
  size_t n = 0;
  while (n < sizeof(version) && version[n] != 0) ++n;
  return std::string(version, n);
}

namespace {

bool getBool(ByteReader& in, bool* b) {
  uint8_t v;
  if (!in.getU8(&v)) return false;
  *b = v != 0;
  return true;
}

void putBool(ByteWriter& out, bool b) { out.putU8(b ? 1 : 0); }

}  // namespace

// The order must match decodeRecord and the offsets in the header. Summing the writes gives 12
// bytes of ints, 8 bools to 20, two int16 to 24, a bool and 3 padding bytes to 28, three floats to
// 40, two bools and 2 padding bytes to 44, an int32 to 48, a bool and 3 padding bytes to 52, an
// int32 to 56, the version to 64, an int32 to 68, 4 bools to 72, and an int32 to 76. The bytes are
// appended, so callers can write the record first.
void encodeRecord(const ParameterRecord& r, std::vector<uint8_t>* bytes) {
  ByteWriter out;
  out.putI32(r.velocitySensitivity);
  out.putI32(r.numberOfKeys);
  out.putI32(r.dwellTime);
  for (bool b : {r.interfaceSound, r.shortGuideLine, r.addThird, r.addFifth, r.addSeventh,
                 r.reverb, r.distanceControlsVolume, r.replaySameNote})
    putBool(out, b);
  out.putI16(r.transpose);
  out.putI16(r.firstNote);
  putBool(out, r.semitonesShown);
  out.putBytes(r.padding25, 3);
  out.putF32(r.innerRadiusFactor);
  out.putF32(r.outerRadiusFactor);
  out.putF32(r.semitonesRadiusFactor);
  putBool(out, r.circleRotated);
  putBool(out, r.clickWithMouse);
  out.putBytes(r.padding42, 2);
  out.putI32(r.notesPerStep);
  putBool(out, r.dwellTimeForNotes);
  out.putBytes(r.padding49, 3);
  out.putI32(r.notation);
  out.putBytes(r.version, 8);
  out.putI32(r.buttonAliveTime);
  for (bool b : {r.flashingVisualHelp, r.lyricsOnNotes, r.ignoreSamplesAfterBlink,
                 r.smoothKeyVelocity})
    putBool(out, b);
  out.putI32(r.gazeResponsiveness);
  bytes->insert(bytes->end(), out.bytes().begin(), out.bytes().end());
}

bool decodeRecord(const uint8_t* data, size_t size, ParameterRecord* r) {
  // Checking the size up front means the 76 bytes of reads below all fit.
  if (size < kParameterRecordSize) return false;
  ByteReader in(data, size);
  // The && chain stops at the first failed read.
  bool ok = in.getI32(&r->velocitySensitivity) && in.getI32(&r->numberOfKeys) &&
            in.getI32(&r->dwellTime);
  for (bool* b : {&r->interfaceSound, &r->shortGuideLine, &r->addThird, &r->addFifth,
                  &r->addSeventh, &r->reverb, &r->distanceControlsVolume, &r->replaySameNote})
    ok = ok && getBool(in, b);
  ok = ok && in.getI16(&r->transpose) && in.getI16(&r->firstNote) &&
       getBool(in, &r->semitonesShown) && in.getBytes(r->padding25, 3) &&
       in.getF32(&r->innerRadiusFactor) && in.getF32(&r->outerRadiusFactor) &&
       in.getF32(&r->semitonesRadiusFactor) && getBool(in, &r->circleRotated) &&
       getBool(in, &r->clickWithMouse) && in.getBytes(r->padding42, 2) &&
       in.getI32(&r->notesPerStep) && getBool(in, &r->dwellTimeForNotes) &&
       in.getBytes(r->padding49, 3) && in.getI32(&r->notation) && in.getBytes(r->version, 8) &&
       in.getI32(&r->buttonAliveTime);
  for (bool* b : {&r->flashingVisualHelp, &r->lyricsOnNotes, &r->ignoreSamplesAfterBlink,
                  &r->smoothKeyVelocity})
    ok = ok && getBool(in, b);
  return ok && in.getI32(&r->gazeResponsiveness);
}

namespace {

std::string numberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

template <typename T>
std::string valueText(T v) {
  if constexpr (std::is_integral_v<T>) return std::to_string(v);
  else return numberText(static_cast<double>(v));
}

// The fallback comes from a default-constructed record. For example, dwell time 0 gives "dwell
// time 0 is outside 1 to 20; set to 10".
template <typename T>
void checkRange(const char* name, T* field, T lo, T hi, T fallback, std::vector<std::string>* out) {
  // The negated test also catches a NaN.
  if (!(*field >= lo && *field <= hi)) {
    out->push_back(std::string(name) + " " + valueText(*field) + " is outside " + valueText(lo) + " to " +
                   valueText(hi) + "; set to " + valueText(fallback));
    *field = fallback;
  }
}

}  // namespace

// The ranges are those of the controls that write the fields (steppers, and
// the Alt keys for the radii and the fixation samples, which reach further).
std::vector<std::string> checkRecordRanges(ParameterRecord* r) {
  const ParameterRecord d;
  std::vector<std::string> m;
  checkRange<int32_t>("velocity sensitivity", &r->velocitySensitivity, 1, 3, d.velocitySensitivity, &m);
  checkRange<int32_t>("number of keys", &r->numberOfKeys, 1, 36, d.numberOfKeys, &m);
  checkRange<int32_t>("dwell time", &r->dwellTime, 1, 20, d.dwellTime, &m);
  checkRange<int16_t>("transpose", &r->transpose, -127, 127, d.transpose, &m);
  checkRange<int16_t>("first note", &r->firstNote, 0, 6, d.firstNote, &m);
  checkRange<float>("inner radius factor", &r->innerRadiusFactor, 0.0f, 2.5f, d.innerRadiusFactor, &m);
  checkRange<float>("outer radius factor", &r->outerRadiusFactor, 0.0f, 2.52f, d.outerRadiusFactor, &m);
  // Both radii can be in range and still be crossed. Inner 1.2 with outer 1.1 resets both, to 0.6
  // and 1.1.
  if (!(r->innerRadiusFactor < r->outerRadiusFactor)) {
    m.push_back("inner radius factor " + numberText(r->innerRadiusFactor) + " is not below the outer radius factor " +
                numberText(r->outerRadiusFactor) + "; both set to " + numberText(d.innerRadiusFactor) + " and " +
                numberText(d.outerRadiusFactor));
    r->innerRadiusFactor = d.innerRadiusFactor;
    r->outerRadiusFactor = d.outerRadiusFactor;
  }
  checkRange<float>("semitones radius factor", &r->semitonesRadiusFactor, 0.5f, 2.0f, d.semitonesRadiusFactor, &m);
  checkRange<int32_t>("notes per step", &r->notesPerStep, 1, 15, d.notesPerStep, &m);
  checkRange<int32_t>("notation", &r->notation, 0, 2, d.notation, &m);
  checkRange<int32_t>("button alive time", &r->buttonAliveTime, 5, 40, d.buttonAliveTime, &m);
  checkRange<int32_t>("gaze responsiveness", &r->gazeResponsiveness, 1, 50, d.gazeResponsiveness, &m);
  return m;
}

void PersistedParameters::setFactoryDefaults() {
  record = ParameterRecord();
  lockedButtons.clear();
}

void PersistedParameters::addName(const std::string& name) {
  if (!containsName(name)) lockedButtons.push_back(name);
}

void PersistedParameters::removeName(const std::string& name) {
  lockedButtons.erase(std::remove(lockedButtons.begin(), lockedButtons.end(), name),
                      lockedButtons.end());
}

bool PersistedParameters::containsName(const std::string& name) const {
  return std::find(lockedButtons.begin(), lockedButtons.end(), name) != lockedButtons.end();
}

bool PersistedParameters::decode(const uint8_t* data, size_t size, std::vector<std::string>* rangeMessages) {
  ParameterRecord r;
  std::vector<std::string> names;
  // The record must decode and carry exactly the version "1.1.2"; only then is the name list read
  // from byte 76 on.
  bool ok = decodeRecord(data, size, &r) && r.versionText() == kParameterVersion;
  if (ok) {
    ByteReader in(data + kParameterRecordSize, size - kParameterRecordSize);
    int64_t count = 0;
    // Each name needs at least its 8-byte length, so a count the rest of the
    // file cannot hold is refused before anything is allocated.
    ok = in.getI64(&count) && count >= 0 &&
         static_cast<uint64_t>(count) <= in.remaining() / 8;
    for (int64_t i = 0; ok && i < count; ++i) {
      int64_t len = 0;
      std::string name;
      // A length is bounded by the bytes left, so a huge length fails before any string is built.
      ok = in.getI64(&len) && len >= 0 && static_cast<uint64_t>(len) <= in.remaining() &&
           in.getString(&name, static_cast<size_t>(len));
      if (ok) names.push_back(std::move(name));
    }
  }
  // Nothing read so far reaches the block. On failure it goes wholly to factory defaults, so no
  // half-decoded file is kept.
  if (!ok) {
    setFactoryDefaults();
    return false;
  }
  // Ranges are checked only after the whole file decoded. rangeMessages is set only on success.
  std::vector<std::string> reset = checkRecordRanges(&r);
  if (rangeMessages) *rangeMessages = std::move(reset);
  record = r;
  lockedButtons = std::move(names);
  return true;
}

std::vector<uint8_t> PersistedParameters::encode() const {
  std::vector<uint8_t> bytes;
  encodeRecord(record, &bytes);
  ByteWriter out;
  // Names are written without a terminator; each length carries the size.
  out.putI64(static_cast<int64_t>(lockedButtons.size()));
  for (const std::string& name : lockedButtons) {
    out.putI64(static_cast<int64_t>(name.size()));
    out.putBytes(name.data(), name.size());
  }
  bytes.insert(bytes.end(), out.bytes().begin(), out.bytes().end());
  return bytes;
}

bool PersistedParameters::importFile(const std::string& path, std::ostream& log) {
  std::string bytes;
  const FileReadResult read = readRegularFile(path, kMaxParameterFileBytes, &bytes);
  // A missing file logs only the first line; other read failures also log the reader's error text.
  if (!read.ok()) {
    log << "Cannot open input setting file\n";
    if (read.status != FileReadStatus::Missing) log << read.error << "\n";
    return false;
  }
  std::vector<std::string> reset;
  if (decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &reset)) {
    for (const std::string& m : reset) log << path << ": " << m << "\n";
    log << "settings imported from " << path << "\n";
  } else {
    // decode has already set factory defaults, and true is returned because the file itself was
    // read.
    log << "Settings file seems to belong to an older version. Settings set to factory defaults\n";
  }
  return true;
}

bool PersistedParameters::exportFile(const std::string& path, std::ostream& log) const {
  const std::vector<uint8_t> bytes = encode();
  std::string error;
  switch (writeFileAtomically(path, std::string(bytes.begin(), bytes.end()), &error)) {
    case FileWriteStatus::CannotCreate:
      log << "Cannot open output setting file " << path << "\n";
      return false;
    case FileWriteStatus::CannotWrite:
      log << "Cannot write output setting file " << error << "; the previous file is kept\n";
      return false;
    case FileWriteStatus::Ok:
      break;
  }
  log << path << " saved.\n";
  return true;
}

void loadParametersAtStart(PersistedParameters& p, const std::string& path, std::ostream& log) {
  if (!p.importFile(path, log)) p.setFactoryDefaults();
  // In C++ the sign of % follows the dividend, so 25 gives 1 and -14 gives -2.
  p.record.transpose = static_cast<int16_t>(p.record.transpose % 12);
}

bool saveParametersAtExit(PersistedParameters& p, const std::string& path, std::ostream& log) {
  // This clears reverb in the live block too, not only in the file.
  p.record.reverb = false;
  return p.exportFile(path, log);
}

}  // namespace sorvane
