/*
 * Joins the RtAudio and RtMidi version strings into one text line.
 */
#include "platform/devices/versions.h"

#include <RtAudio.h>
#include <RtMidi.h>

namespace sorvane {

std::string deviceLibraryVersions() {
  return "RtAudio " + RtAudio::getVersion() + ", RtMidi " + RtMidi::getVersion();
}

}  // namespace sorvane
