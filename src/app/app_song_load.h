#pragma once
// SongLoad: the exercise loader with its records behind a narrow door, so
// the rest of the application does not depend on the song records' headers.
// The loader's view of the program comes in as plain calls.
//
// Threads: [main] only, while no song run goes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "settings/key_layout.h"
#include "songs/exercise_keyboard.h"

namespace sorvane {

struct SongEnvironmentCalls {
  std::function<std::vector<std::string>()> instrumentNames;
  std::function<bool(int)> instrumentLoaded;
  std::function<void(int)> loadInstrument;
  std::function<void(int)> unloadInstrument;
  std::function<bool(const std::string&)> loadAccompaniment;
  std::function<void()> unloadAccompaniment;
  std::function<bool()> accompanimentLoaded;
  std::function<void(int)> setAccompanimentPitch;
  std::function<int()> lowestNote;
  std::function<int()> highestNote;
  std::function<void(int)> rebuildKeys;
};

// What the keyboard and the song run need of a loaded song.
struct LoadedSong {
  ExerciseKeyboard keyboard;
  double songLength = 0;  // quarters
  int metronomeVolume = -1;  // set by the song's MIDI file (2 under a drum track, else 6); -1 without one
};

class SongLoad {
 public:
  enum class Outcome { Loaded, Failed, MidiMissing };

  // Every call in `calls` must be set. The loader's messages go to `log`,
  // which must outlive this object.
  SongLoad(const Clock& clock, SongEnvironmentCalls calls, Log& log);
  ~SongLoad();
  SongLoad(const SongLoad&) = delete;
  SongLoad& operator=(const SongLoad&) = delete;

  // The application's parameters a load starts from.
  void setParameters(int numberOfKeys, int firstNote, int transpose);
  // A catalog entry was chosen: a song starts untransposed.
  void resetTranspose();
  // The records the loader fills; the song session plays them.
  Exercise& exercise();
  ExerciseSettings& settings();
  MidiSong& song();

  // Loads `path`; its messages go to the log. `out` is filled when Loaded.
  Outcome load(const std::string& path, LoadedSong* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvane
