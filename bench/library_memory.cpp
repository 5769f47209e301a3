// Resident memory after the default library loads as the program loads it at
// start: the catalog of the resource folder, then the background thread's
// initial load (interface sounds and the user's instrument) into an engine.
// Prints VmRSS/VmHWM before and after, and the bytes the decoded samples hold
// beside the bytes of their files, so a change of sample storage shows.
//
//   build/bench/library_memory [RESOURCE_FOLDER]

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/clock.h"
#include "sound/audio_engine.h"
#include "sound/instrument_catalog.h"
#include "sound/instrument_loader.h"
#include "sound/sfz_sound.h"
#include "sound/sfz_synth.h"

namespace sorvane {
namespace {

// VmRSS and VmHWM of this process in kB.
std::map<std::string, long> memoryStatus() {
  std::map<std::string, long> out;
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  std::string line;
  while (std::getline(in, line)) {
    for (const char* k : {"VmRSS:", "VmHWM:"}) {
      if (line.rfind(k, 0) == 0 && std::sscanf(line.c_str() + std::string(k).size(), "%ld", &value) == 1)
        out[k] = value;
    }
  }
  return out;
}

void printStatus(const char* when) {
  auto m = memoryStatus();
  std::printf("%-28s VmRSS %7.1f MB   VmHWM %7.1f MB\n", when, m["VmRSS:"] / 1024.0, m["VmHWM:"] / 1024.0);
}

struct SampleBytes {
  double decoded = 0;  // what the buffers hold
  double onDisk = 0;   // the files' sizes
  int files = 0;
};

void addSynth(const Synthesizer* synth, SampleBytes& sum, std::set<std::string>& seen) {
  const auto* sfz = dynamic_cast<const SFZSynth*>(synth);
  const SFZSound* sound = sfz ? sfz->sfzSound() : nullptr;
  if (!sound) return;
  for (const auto& [path, sample] : sound->samples()) {
    if (!sample || !sample->buffer() || !seen.insert(path).second) continue;
    sum.decoded += static_cast<double>(sample->buffer()->bytes());
    struct stat st {};
    if (::stat(sample->path().c_str(), &st) == 0) sum.onDisk += static_cast<double>(st.st_size);
    ++sum.files;
  }
}

int run(int argc, char** argv) {
  const std::string res = argc > 1 ? std::string(argv[1]) + "/" : std::string(SORVANE_RESOURCE_DIR "/");
  printStatus("start");
  ManualClock clock;
  AudioEngine engine(clock);
  printStatus("engine built");
  InstrumentCatalog catalog;
  catalog.load(res, [](const std::string& line) { std::printf("  %s\n", line.c_str()); });
  InstrumentLoader loader(engine, res, [](const std::string&) {});
  loader.initialLoad(catalog, 0, false, InstrumentCatalog::kInitialGuideIndex, false);
  printStatus("default library loaded");

  SampleBytes sum;
  std::set<std::string> seen;
  for (int slot : {AudioEngine::kInterfaceSlot, AudioEngine::kMainSlot, AudioEngine::kGuideSlot})
    addSynth(engine.synth(slot), sum, seen);
  std::printf("samples: %d files, %.1f MB on disk, %.1f MB decoded\n", sum.files, sum.onDisk / 1048576.0,
              sum.decoded / 1048576.0);
  return 0;
}

}  // namespace
}  // namespace sorvane

int main(int argc, char** argv) { return sorvane::run(argc, argv); }
