#pragma once
// The user's adjustments that survive a restart: the locked-button list and a
// fixed 76-byte little-endian record, stored together in "SorvaneSettings.dat"
// in the user folder. Owned by the application object; the controls write
// their fields as the user changes them. Main thread only.
//
// File layout: the record (offsets in the comments below, padding bytes kept
// as read and written back unchanged), then an int64 count of locked names,
// then per name an int64 byte length and the bytes (no terminator).

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sorvane {

constexpr size_t kParameterRecordSize = 76;
constexpr const char* kParameterVersion = "1.1.2";
constexpr const char* kSettingsFileName = "SorvaneSettings.dat";
// The record plus a locked-button list far longer than the buttons there are.
constexpr size_t kMaxParameterFileBytes = size_t{1} << 20;

struct ParameterRecord {
  int32_t velocitySensitivity = 2;     // 0: 1 to 3
  int32_t numberOfKeys = 12;           // 4
  int32_t dwellTime = 10;              // 8: tenths of a second
  bool interfaceSound = true;          // 12
  bool shortGuideLine = true;          // 13
  bool addThird = true;                // 14
  bool addFifth = true;                // 15
  bool addSeventh = false;             // 16
  bool reverb = false;                 // 17: always saved off
  bool distanceControlsVolume = false; // 18
  bool replaySameNote = true;          // 19
  int16_t transpose = 0;               // 20: semitones
  int16_t firstNote = 0;               // 22: 0 to 6
  bool semitonesShown = false;         // 24
  uint8_t padding25[3] = {0, 0, 0};    // 25
  float innerRadiusFactor = 0.6f;      // 28
  float outerRadiusFactor = 1.1f;      // 32
  float semitonesRadiusFactor = 1.0f;  // 36
  bool circleRotated = false;          // 40: rotated by -90 degrees
  bool clickWithMouse = false;         // 41
  uint8_t padding42[2] = {0, 0};       // 42
  int32_t notesPerStep = 2;            // 44
  bool dwellTimeForNotes = false;      // 48
  uint8_t padding49[3] = {0, 0, 0};    // 49
  int32_t notation = 1;                // 52: 0 off, 1 do-re-mi, 2 letters
  char version[8] = {'1', '.', '1', '.', '2', 0, 0, 0};  // 56
  int32_t buttonAliveTime = 15;        // 64: tenths of a second
  bool flashingVisualHelp = false;     // 68
  bool lyricsOnNotes = false;          // 69
  bool ignoreSamplesAfterBlink = false;// 70
  bool smoothKeyVelocity = true;       // 71
  int32_t gazeResponsiveness = 2;      // 72: fixation samples, 2 to 6

  // The version text up to its first NUL (at most 8 bytes).
  std::string versionText() const;
};

// Puts every field outside the range its control can set back to the
// default, keeping the others; returns one message per field reset, naming it
// ("number of keys 200000 is outside 1 to 36; set to 12"). A file written by
// another program, or damaged, must not break the start.
std::vector<std::string> checkRecordRanges(ParameterRecord* r);

// Record <-> bytes. decode needs at least kParameterRecordSize bytes.
void encodeRecord(const ParameterRecord& r, std::vector<uint8_t>* out);
bool decodeRecord(const uint8_t* data, size_t size, ParameterRecord* r);

class PersistedParameters {
 public:
  std::vector<std::string> lockedButtons;
  ParameterRecord record;

  // Every field of the record to its default, version "1.1.2", no locked names.
  void setFactoryDefaults();

  void addName(const std::string& name);     // appends only when absent
  void removeName(const std::string& name);
  bool containsName(const std::string& name) const;

  // Reads the file into the block, printing the messages of the file format
  // and one line per out-of-range field (reset to its default) to `log`. Returns false only when the file cannot be opened; a file of
  // another version, a short file or one whose name list runs past its end
  // gives factory defaults and returns true.
  bool importFile(const std::string& path, std::ostream& log);
  // Writes the block: to a temporary file beside `path`, flushed, then renamed
  // over it, so a failed save leaves the old file whole. False on failure.
  bool exportFile(const std::string& path, std::ostream& log) const;

  // The same on bytes. decode returns false when the bytes are not a file of
  // this version (the block is then at factory defaults).
  // Out-of-range fields are reset and described in `rangeMessages` (may be null).
  bool decode(const uint8_t* data, size_t size, std::vector<std::string>* rangeMessages = nullptr);
  std::vector<uint8_t> encode() const;
};

// Setup step: import, factory defaults when the file cannot be opened, and the
// transpose reduced modulo 12 (keeping its sign) so octave shifts do not carry
// over a restart.
void loadParametersAtStart(PersistedParameters& p, const std::string& path, std::ostream& log);
// Exit step: "Reverb" is stored off, then the block is written.
bool saveParametersAtExit(PersistedParameters& p, const std::string& path, std::ostream& log);

}  // namespace sorvane
