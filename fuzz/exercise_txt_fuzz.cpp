// Feeds arbitrary text to the text exercise reader (with the loader's common
// end) against an environment that records nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_environment.h"
#include "platform/clock.h"
#include "songs/exercise_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorvane;
  Exercise ex;
  ExerciseSettings settings;
  MidiSong song;
  ExerciseParameters params;
  sorvane::fuzzing::NullEnvironment env;
  ManualClock clock;
  ExerciseLoader loader(ex, settings, song, params, env, clock);
  // Names in the header resolve inside a folder that does not exist.
  loader.loadTextFromString(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent", "fuzz.csv");
  return 0;
}
