#pragma once
// `sorvane inspect` for sound files: SFZ instruments (regions, samples,
// messages, unsupported opcodes) and WAV / Ogg Vorbis samples (channels,
// frames, rate, peak).

#include <ostream>
#include <string>

#include "cli/inspect.h"

namespace sorvane {

bool isSfzFile(const std::string& path);    // *.sfz
bool isAudioFile(const std::string& path);  // *.wav, *.ogg

int inspectSfzFile(const InspectOptions& opt, std::ostream& out, std::ostream& err);
int inspectAudioFile(const InspectOptions& opt, std::ostream& out, std::ostream& err);

}  // namespace sorvane
