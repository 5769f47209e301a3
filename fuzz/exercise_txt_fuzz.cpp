// Feeds arbitrary text to the text exercise reader (with the loader's common
// end) against an environment that records nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "songs/exercise_loader.h"

namespace {

class NullEnvironment : public sorvane::ExerciseEnvironment {
 public:
  std::vector<std::string> instrumentNames() const override { return {"Piano", "Flute", "Drumset"}; }
  bool instrumentLoaded(int) const override { return false; }
  void loadInstrument(int) override {}
  void unloadInstrument(int) override {}
  bool loadAccompaniment(const std::string&) override { return false; }
  void unloadAccompaniment() override {}
  bool accompanimentLoaded() const override { return false; }
  void setAccompanimentPitch(int) override {}
  int instrumentLowestNote() const override { return 21; }
  int instrumentHighestNote() const override { return 108; }
  void rebuildKeys(int) override {}
  void clearPracticeState() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorvane;
  Exercise ex;
  ExerciseSettings settings;
  MidiSong song;
  ExerciseParameters params;
  NullEnvironment env;
  ManualClock clock;
  ExerciseLoader loader(ex, settings, song, params, env, clock);
  // Names in the header resolve inside a folder that does not exist.
  loader.loadTextFromString(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent", "fuzz.csv");
  return 0;
}
