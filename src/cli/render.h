#pragma once
// `sorvane render`: renders notes or a MIDI file offline through the sampler
// into a WAV file, and reports how long it took, the peak level and the most
// voices that sounded at once.
//
//   sorvane render --instrument FILE.sfz (--midi FILE.mid | --notes LIST)
//                  --out FILE.wav [--rate 48000] [--float] [--json]
//   LIST: NOTE:START:DURATION:VELOCITY,...  (seconds; velocity 0..127;
//         NOTE a MIDI number or a name such as C4 or f#3)

#include <ostream>
#include <string>
#include <vector>

namespace sorvane {

// A note to render, in seconds.
struct RenderNote {
  int note = 60;
  double start = 0.0;
  double duration = 0.0;
  int velocity = 100;
};

// Parses the --notes list; false with `error` naming the bad item.
bool parseRenderNotes(const std::string& text, std::vector<RenderNote>& notes, std::string& error);

// The peak of one note held for `seconds` through the instrument's own
// synthesizer (no mixer), 0 when nothing plays. The import levels new
// instruments with it.
float instrumentPeak(const std::string& sfzPath, int note, int velocity, double seconds);

// Exit status: 0 rendered and written, 1 a file could not be read or
// written, 2 usage error.
int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sorvane
