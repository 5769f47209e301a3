// Feeds arbitrary text to the XML exercise reader (and so to the XML
// wrapper that also reads "folderName.txt"). The folder holds a small MIDI
// file "song.mid", so documents that name it get past the MIDI check and
// through the whole load.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_environment.h"
#include "platform/clock.h"
#include "settings/xml_settings.h"
#include "songs/exercise_loader.h"

namespace {

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = (std::filesystem::temp_directory_path() / ("sorvane_xml_fuzz_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  // Format 0, 480 ticks a quarter: a tempo, then C4 and D4 a quarter each.
  const unsigned char midi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                'M', 'T', 'r', 'k', 0, 0, 0, 29,
                                0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,
                                0, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
                                0, 0x90, 62, 100, 0x83, 0x60, 0x80, 62, 0,
                                0, 0xFF, 0x2F, 0};
  std::ofstream(folder + "/song.mid", std::ios::binary).write(reinterpret_cast<const char*>(midi), sizeof midi);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sorvane;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Exercise ex;
  ExerciseSettings settings;
  MidiSong song;
  ExerciseParameters params;
  fuzzing::NullEnvironment env;
  ManualClock clock;
  ExerciseLoader loader(ex, settings, song, params, env, clock);
  loader.loadXmlFromString(text, folder, "fuzz.xml");

  // The wrapper's other reads, as the song catalog uses them on "folderName.txt".
  XmlSettings xml;
  if (xml.loadFromString(text, "folderName.txt")) {
    (void)xml.getValue("name", std::string());
    if (xml.pushTag("song")) (void)xml.getAttribute("note", "n", "", xml.getNumTags("note") - 1);
  }
  return 0;
}
