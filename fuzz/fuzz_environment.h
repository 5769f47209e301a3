#pragma once
// An exercise environment for the exercise fuzz targets: three instruments,
// none loaded, and every action does nothing.

#include <string>
#include <vector>

#include "songs/exercise_loader.h"

namespace sorvane::fuzzing {

class NullEnvironment : public ExerciseEnvironment {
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

}  // namespace sorvane::fuzzing
