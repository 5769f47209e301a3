#pragma once
// SFZFileParser: turns SFZ text into the regions, samples, messages and
// unsupported opcodes of an SFZSound. Forgiving: unknown opcodes are
// recorded, every problem becomes a message "TEXT (line N).", and only an
// unterminated tag stops parsing. Lives for one parse, on the loading thread.

#include <cstddef>
#include <string>

#include "sound/sfz_region.h"

namespace sorvane {

class SFZSound;

class SFZFileParser {
 public:
  explicit SFZFileParser(SFZSound& sound) : sound_(sound) {}
  void parse(const char* text, size_t length);
  void error(const std::string& message);

 private:
  enum class Target { none, group, region };

  bool handleLineEnd();
  bool handleTag();
  void handleParameter();
  void readSample();
  void applyOpcode(const std::string& name, const std::string& value, SoundRegion& r);
  std::string readValue();
  std::string readPath();
  void finishRegion();
  SoundRegion* target();
  void skipBlanks();
  bool atLineEnd() const;

  SFZSound& sound_;
  int line_ = 1;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  Target building_ = Target::none;
  bool inControl_ = false;
  std::string defaultPath_;
  SoundRegion group_;
  SoundRegion region_;
};

// Note value of a text: digits first -> the number; else a note name with
// optional b/# and an octave ("C4" = 60, "c#4" = 61, "A-1" = 9).
int sfzNoteValue(const std::string& text);

}  // namespace sorvane
