#pragma once
// The song layer of the MIDI reader: turns a parsed Standard MIDI File into
// the program's song data: the melody as key indexes of the exercise's
// keyboard layout, accompaniment tracks matched to instruments, the tempo map
// and the melody's note range. One instance, owned by App; loaded on the
// main thread while no run is going, read by MyThread during a run.

#include <ostream>
#include <string>
#include <vector>

#include "songs/exercise_data.h"

namespace sorvane {

class MidiFile;

struct SongNoteEvent {
  bool on = false;  // note-on with velocity above 0
  float time = 0;   // quarters
  int note = 0;
  std::string lyric;
};

struct AccompanimentTrack {
  int nextEvent = 0;
  int instrument = 0;  // index into the instrument list
  std::vector<SongNoteEvent> events;
  std::string name;
};

struct TempoChange {
  float position = 0;  // quarters
  float bpm = 120;
};

// Instrument used by an accompaniment track whose name matches no instrument.
constexpr int kDefaultAccompanimentInstrument = 14;

// What a load reads and writes besides the song's own fields.
struct MidiSongContext {
  ExerciseSettings& settings;                     // read: tempo, adaptMidiTempo, tonality,
                                                  // minimumRest, dontRepeatSame, chords;
                                                  // written: accidentals, diatonic notes
  Exercise& exercise;                             // written: melody, layouts, shortest note,
                                                  // instrument-needed flags
  const std::vector<std::string>& instrumentNames;
  int& metronomeVolume;                           // the Metronome volume parameter
  std::ostream* log = nullptr;                    // diagnostic lines; none when null
};

class MidiSong {
 public:
  // Reads `path` and builds the song. rangeLow/rangeHigh override the melody
  // range for the layout (-1 = none). False when the file cannot be read or is
  // refused; messages() tells why and lists anything dropped.
  bool load(const std::string& path, int rangeLow, int rangeHigh, MidiSongContext& ctx);
  // The same from an already parsed file (used by load and by tests).
  void build(const MidiFile& file, int rangeLow, int rangeHigh, MidiSongContext& ctx);
  const std::vector<std::string>& messages() const { return messages_; }

  bool accompanimentPresent = false;
  bool melodyFromMidi = false;
  std::vector<AccompanimentTrack> tracks;
  float nextTempoChange = 0;
  int lowestNote = 127;
  int highestNote = 0;
  float length = 0;  // quarters, over all tracks
  bool followTempoMap = true;
  std::vector<TempoChange> tempoMap;  // emptied by the exercise loader

 private:
  struct RawTrack {
    std::string name;
    std::vector<SongNoteEvent> notes;
  };
  RawTrack walkTrack(const MidiFile& file, size_t index, MidiSongContext& ctx);
  void addAccompaniment(RawTrack&& track, MidiSongContext& ctx);
  void buildLayout(const std::vector<SongNoteEvent>& notes, int rangeLow, int rangeHigh,
                   const std::string& tonality, MidiSongContext& ctx);
  void convertMelody(const std::vector<SongNoteEvent>& notes, MidiSongContext& ctx);

  std::vector<std::string> messages_;
  std::string path_;
};

// Track name from the concatenated name meta events, one trailing zero dropped.
std::string midiTrackName(const struct MidiTrack& track);
bool isMelodyTrackName(const std::string& name);
// Pitch class of a note-name tonality ("C", "F#", "Bb"); 0 for anything else.
int tonalityPitchClass(const std::string& tonality);
// Key index of a MIDI note on a layout with `chordCount` chord keys first;
// returns false when no key or semitone key fits.
bool noteToKeyIndex(int note, const KeyLayout& layout, size_t chordCount, int& keyIndex);

}  // namespace sorvane
