// Feeds arbitrary bytes to the MIDI file reader and builds a song from
// whatever it accepts. Seeds: fuzz/corpus/midi and the public MIDI corpus.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "songs/midi_file.h"
#include "songs/midi_song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorvane;
  MidiFile file;
  if (!file.parse(data, size, "fuzz.mid")) return 0;
  static const std::vector<std::string> names = {"Piano", "Flute", "Strings", "Guitar", "Drumset"};
  ExerciseSettings settings;
  settings.tonality = size % 2 ? "C" : "60,0,2,3,5,7,9,10";
  settings.chords = {{"C", {48, 52, 55}, 36}};
  settings.chordsPresent = size % 3 == 0;
  Exercise exercise;
  int metronomeVolume = 6;
  MidiSongContext ctx{settings, exercise, names, metronomeVolume};
  MidiSong song;
  song.build(file, size % 5 == 0 ? 48 : -1, size % 5 == 0 ? 84 : -1, ctx);
  return 0;
}
