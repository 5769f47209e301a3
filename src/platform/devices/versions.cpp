#include <RtAudio.h>
#include <RtMidi.h>

#include <string>

namespace sorvane {

// Versions of the device libraries, for --version.
std::string deviceLibraryVersions() {
  return "RtAudio " + RtAudio::getVersion() + ", RtMidi " + RtMidi::getVersion();
}

}  // namespace sorvane
