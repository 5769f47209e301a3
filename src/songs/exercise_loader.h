#pragma once
// Loads an exercise file (XML, or the line-oriented text format) into the
// exercise record and the exercise settings, reads the MIDI file it names
// through MidiSong, and finishes with the common end: beat-time table, key
// state, memory span, and the instruments and accompaniment audio it needs.
// Runs on the main thread while no run is going (the catalog's Select action
// and the reload shortcut). Everything outside the song records goes through
// ExerciseEnvironment so it can be faked in tests.

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "songs/exercise_data.h"
#include "songs/midi_song.h"

namespace sorvane {

class XmlSettings;
class ExerciseTextCursor;

// The rest of the program as an exercise load sees it. The integrator wires it
// to the instrument catalog, the audio engine and the key buttons. [main]
class ExerciseEnvironment {
 public:
  virtual ~ExerciseEnvironment() = default;
  virtual std::vector<std::string> instrumentNames() const = 0;  // at most kMaxInstruments
  virtual bool instrumentLoaded(int index) const = 0;
  virtual void loadInstrument(int index) = 0;
  virtual void unloadInstrument(int index) = 0;
  // Hands an mp3 to the accompaniment player: unloads any audio, resets the
  // time-stretcher, records the rate ratio, sets the play position to 0.
  virtual bool loadAccompaniment(const std::string& path) = 0;
  virtual void unloadAccompaniment() = 0;
  virtual bool accompanimentLoaded() const = 0;
  virtual void setAccompanimentPitch(int semitones) = 0;
  // Playable range of the player's instrument, for fitting the layout by octaves.
  virtual int instrumentLowestNote() const = 0;
  virtual int instrumentHighestNote() const = 0;
  // The number of keys changed: rebuild the key buttons.
  virtual void rebuildKeys(int numberOfKeys) = 0;
  // Clears the ritenuto flag, the audio-finished flag and the audio guide's
  // current and previous note and chord.
  virtual void clearPracticeState() = 0;
};

// An environment that plays nothing and only records what a load asks for:
// the command line's inspect uses it, and so do tests.
class RecordingExerciseEnvironment : public ExerciseEnvironment {
 public:
  std::vector<std::string> instrumentNames() const override { return names; }
  bool instrumentLoaded(int i) const override { return loaded.count(i) > 0; }
  void loadInstrument(int i) override { loaded.insert(i); }
  void unloadInstrument(int i) override { loaded.erase(i); }
  bool loadAccompaniment(const std::string& path) override {
    audio = path;
    return true;
  }
  void unloadAccompaniment() override { audio.clear(); }
  bool accompanimentLoaded() const override { return !audio.empty(); }
  void setAccompanimentPitch(int semitones) override { pitch = semitones; }
  int instrumentLowestNote() const override { return low; }
  int instrumentHighestNote() const override { return high; }
  void rebuildKeys(int numberOfKeys) override { keys = numberOfKeys; }
  void clearPracticeState() override { ++practiceCleared; }

  std::vector<std::string> names;
  std::set<int> loaded;
  std::string audio;
  int pitch = 0, low = 21, high = 108, keys = -1, practiceCleared = 0;
};

// Parameters of the application that an exercise load reads or sets.
struct ExerciseParameters {
  int transpose = 0;
  int progress = 0;
  bool chordsToggle = false;   // "chords"
  bool powerChords = false;    // "Power;Chords"
  int firstNote = 0;           // first-note parameter of the instrument
  int numberOfKeys = 7;
  int tempoMin = 20;           // range of the Tempo parameter
  int tempoMax = 500;
  int metronomeVolume = 6;
  int notesPerStep = 1;
  float shortestDuration = 100000.0f;  // application-wide; the guide lead derives from it
};

class ExerciseLoader {
 public:
  enum class Result { Loaded, Failed, MidiMissing };

  ExerciseLoader(Exercise& exercise, ExerciseSettings& settings, MidiSong& song,
                 ExerciseParameters& params, ExerciseEnvironment& env, const Clock& clock)
      : ex_(exercise), set_(settings), song_(song), par_(params), env_(env), clock_(clock) {}

  // Informational lines ("octave++", the MIDI header) go here; none when null.
  void setLog(std::ostream* log) { log_ = log; }

  // Loads a file; names inside it are relative to its folder. On MidiMissing
  // the catalog returns to Play Free.
  Result load(const std::string& path);
  // The text format from memory (fuzzing, tests); `folder` resolves names.
  Result loadTextFromString(const std::string& text, const std::string& folder,
                            const std::string& nameForMessages);
  // The XML format from memory (fuzzing, tests); `folder` resolves names.
  Result loadXmlFromString(const std::string& text, const std::string& folder,
                           const std::string& nameForMessages);
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  void commonStart();
  void resetExercise();
  Result loadXml(const std::string& path, const std::string& folder);
  Result loadXmlDocument(XmlSettings& xml, const std::string& folder);
  void readXmlSettings(XmlSettings& xml);
  void readXmlChords(XmlSettings& xml);
  void readXmlMetronome(XmlSettings& xml);
  void readXmlLyrics(XmlSettings& xml);
  Result loadText(const std::string& text, const std::string& folder, const std::string& siblingMp3);
  void readTextHeader(ExerciseTextCursor& in, const std::string& folder, std::string& midiPath);
  bool readLayoutValues(ExerciseTextCursor& in, KeyLayout& layout, std::vector<int>* diatonic, int* skip);
  void readTextPattern(ExerciseTextCursor& in);
  void readTextLyrics(ExerciseTextCursor& in);
  void readTextMelody(ExerciseTextCursor& in, int skip);
  void loadMidi(const std::string& path, int low, int high);
  void loadAudio(const std::string& path);
  void fitLayout();
  void finishMetronome();
  void commonEnd();
  void buildKeyState();
  void buildBeatTimes();
  void message(const std::string& text) { messages_.push_back(name_ + ": " + text); }

  Exercise& ex_;
  ExerciseSettings& set_;
  MidiSong& song_;
  ExerciseParameters& par_;
  ExerciseEnvironment& env_;
  const Clock& clock_;
  std::ostream* log_ = nullptr;
  std::vector<std::string> messages_;
  std::string name_;
};

bool fileExists(const std::string& path);

// '|' in titles, composers and lyrics is a line break.
std::string barsToLineBreaks(std::string s);

}  // namespace sorvane
