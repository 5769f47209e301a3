#pragma once
// The records of a loaded song. `Exercise` is held by the background thread
// object MyThread (it plays it); `ExerciseSettings` is held by App. The MIDI
// song reader and the exercise loader fill both on the main thread while no
// run is going; during a run the clock and the practice modes read them and
// change only the fields they own (phrase marks, tempo fields).

#include <string>
#include <vector>

#include "settings/key_layout.h"

namespace sorvane {

constexpr int kMaxInstruments = 49;

// One melody entry, in time order.
struct ExerciseNote {
  int tag = 1;               // text exercises: first number of the line - 1; MIDI melodies: 1
  int keyIndex = kCentreKey; // 0 centre, 1..n key, -k semitone key after key k, kRestKey rest
  float start = 0.0f;        // quarter notes
  float duration = 0.0f;     // quarter notes
  int phraseMark = 0;        // 0 none, 1 a phrase starts here, 2 the phrase has been reached
  bool unscored = false;
  std::string lyric;
};

struct LyricLine {
  std::string text;  // '|' already turned into '\n'
  float start = 0.0f;
  float end = 0.0f;
};

// One note of the metronome / loop pattern.
struct MetronomeNote {
  int instrument = 0;  // 0-based into the instrument list
  int note = 0;
  int velocity = 0;
  float start = 0.0f;     // quarters within the loop
  float duration = 0.0f;  // quarters
  float end = 0.0f;       // start + duration, less the loop length once when past it
};

// Which keys an exercise uses (read by the practice modes).
struct KeyState {
  std::vector<bool> used;           // number of keys + 1; [0] is the centre
  std::vector<int> semitoneMarker;  // same size: 0 none, 1 used / active, 2 possible
  bool semitonesUsed = false;
};

// The exercise record (a member of MyThread).
struct Exercise {
  std::string title;
  std::string composer;
  int level = 1;              // stored only
  int countDown = 4;          // quarters
  float metronomeLength = 0;  // quarters; the loop length
  std::vector<MetronomeNote> metronome;
  std::vector<ExerciseNote> melody;
  std::vector<LyricLine> lyrics;
  std::vector<KeyLayout> layouts;
  float shortestNote = 100000.0f;
  float songLength = 0.0f;  // quarters
  bool instrumentNeeded[kMaxInstruments] = {};
  KeyState keyState;
  bool loaded = false;
};

enum class Accidentals { Flats = 0, Sharps = 1, Unknown = 2 };

// The exercise settings (members of App).
struct ExerciseSettings {
  int tempo = 80;                 // the Tempo parameter's integer value
  float tempoFloat = 80.0f;       // ... and its float value
  float referenceTempo = 80.0f;   // tempo the MIDI file and the audio were made at
  float playingTempoBase = 80.0f; // tempo the run starts at
  float tempoRatio = 1.0f;        // playing tempo / reference tempo
  float adaptMidiTempo = 0.0f;
  float minimumRest = 0.4f;       // quarters
  bool dontRepeatSame = false;
  bool activeAllNotes = false;
  std::string tonality;
  Accidentals accidentals = Accidentals::Unknown;
  bool flatsRequested = false;
  int audioOffsetMs = 190;
  int audioOffsetMilliQuarters = 0;  // audio offset in thousandths of a quarter
  std::vector<ChordDef> chords;
  std::string chordSetName;
  bool chordsPresent = false;
  bool rotate = false;
  float rotationAngle = 0.0f;        // radians
  std::vector<double> beatTimes;     // seconds from position 0 to position l
  int memorySpan = 2;
  std::vector<int> diatonicNotes;    // offsets from the layout root
  double runStartMillis = 0.0;       // when position 0 is reached
};

}  // namespace sorvane
