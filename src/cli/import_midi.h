#pragma once
// `sorvane import-midi FILE.mid [--melody-track N] [--title TEXT] [--force]`:
// makes a song of the user's catalog from an outside MIDI file. The program
// plays the track named "eye" as the melody; a file without one gets the
// chosen track (numbered as `sorvane inspect` lists them) renamed "eye", and
// any other track of that name renamed, so exactly one melody is left. The
// MIDI file and an exercise file naming it are written into the user's song
// folder ($XDG_DATA_HOME/sorvane/catalog/), which the catalog shows after the
// shipped folders. Nothing the user has is replaced without --force.
// Runs on the calling thread.

#include <ostream>
#include <string>
#include <vector>

namespace sorvane {

class MidiFile;

// The track the program would take as the melody: the first named "eye",
// "Eye" or "EYE", else -1.
int namedMelodyTrack(const MidiFile& file);
// Note-on events of each track.
std::vector<int> trackNoteCounts(const MidiFile& file);

// The file as Standard MIDI File bytes, track `melody` named "eye" and no
// other track so named (melody < 0: unchanged names). Running status is not
// used; every event is written whole.
std::string encodeMidiFile(const MidiFile& file, int melody);

// `userDataDir` is the user data folder (with its trailing slash).
// Exit status: 0 done, 1 refused or failed, 2 usage.
int runImportMidi(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const std::string& userDataDir);

}  // namespace sorvane
