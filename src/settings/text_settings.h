#pragma once
// "settings.txt": colours, the calibration and communication commands, gaze
// and MIDI options chosen by whoever installs the instrument. Tokens are
// "key value"; '#' starts a comment line; unknown words are skipped. A value
// that does not parse leaves its default and is reported with its line.
// Setup only (main thread).

#include <array>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "settings/config_messages.h"

namespace sorvane {

struct TextSettings {
  Color buttonNormal{36, 90, 90};        // "colors", first three
  Color buttonSelected{91, 222, 224};    // "colors", next three
  Color thirdColor{91, 222, 224};        // "colors", last three; stored only
  std::string calibrateCommand;          // rest of the line, with the blank after the key
  int startInFullscreen = 0;             // 0 windowed, 2 windowed and no "Fullscreen" button
  int greek = 0;                         // "Greek"
  std::string communicationCommand;
  int innerRelease = 0;
  int oldColor = 0;
  int gazeWarning = 1;
  double mouseResponsiveness = 410;      // divided by 100: the dispersion factor
  int gazeCircleOnStart = 0;
  int filterOutAfterBlink = 150;         // milliseconds
  // Set: the classic gaze filter, and how far tracker samples may scatter
  // and still be a fixation, in 1/10000 of the screen height per millisecond
  // of sample interval. 0 (unset): the adaptive filter.
  int fixationDispersion = 0;
  // Colours of C, C#, D, ... B ("color_do" .. "color_si").
  std::array<Color, 12> noteColors{{{255, 0, 0}, {136, 0, 0}, {255, 134, 0}, {191, 131, 64},
                                    {255, 255, 0}, {0, 255, 0}, {136, 136, 0}, {0, 255, 255},
                                    {0, 0, 128}, {0, 0, 255}, {255, 119, 193}, {136, 0, 136}}};
  Color backgroundColor{0, 0, 0};
  std::vector<int> midiccDistance;       // one "cc" toggle per number, in order
  int midiccNoteName = 1;                // controller carrying the vibrato value
  int playWithRobot = 0;
  int hideNotUsedNotes = 0;
  // Where the no-gaze warning sends the player; the rest of the line.
  std::string supportContact = "see \"man sorvane\" and /usr/share/doc/sorvane/";
  // The address the OSC receiver binds to: this machine only, unless set to
  // a network interface's address (or "0.0.0.0" for all) for a tablet.
  std::string oscListenAddress = "127.0.0.1";

  float dispersionFactor() const { return static_cast<float>(mouseResponsiveness / 100.0); }
  bool fullscreenAtStart() const { return startInFullscreen != 0 && startInFullscreen != 2; }
  bool fullscreenButtonHidden() const { return startInFullscreen == 2; }
};

// The keys the reader knows, in the order of the file format's table.
const std::vector<std::string>& textSettingKeys();

// Reads `text` (named `file` in messages) into `s`, which holds the defaults
// (or an earlier layer's values: only the keys given in `text` change).
// `given`, when set, receives the keys that were read, once each, in order.
void parseTextSettings(const std::string& text, const std::string& file, TextSettings* s,
                       ConfigMessages* messages, std::vector<std::string>* given = nullptr);

// Reads resourceFolder + "settings.txt" into `s` after resetting it to the
// defaults. A missing file keeps every default and logs one line; returns
// false then.
bool loadTextSettings(const std::string& resourceFolder, TextSettings* s, ConfigMessages* messages);

// The shipped file, then the user's own userFolder + "settings.txt" over it:
// a key the user's file gives replaces the shipped value, every other key stays
// as shipped, so a reinstall never undoes the user's choices and the user never
// edits the shipped file. A missing user file is normal and says nothing; one
// that is there gets a notice naming the keys it set. Returns the shipped
// file's result.
bool loadLayeredTextSettings(const std::string& resourceFolder, const std::string& userFolder, TextSettings* s,
                             ConfigMessages* messages);

}  // namespace sorvane
