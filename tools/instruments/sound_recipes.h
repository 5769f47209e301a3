#pragma once
// The generated sounds: the three interface clicks, and the additive-synthesis
// stand-ins for the instruments when the SoundFont cannot be converted.

#include <string>
#include <vector>

namespace sorvane::tools {

// How an additive instrument sounds: partials (multiple of the fundamental,
// amplitude), whether it sustains (looped) or decays, and its decay time.
struct AdditiveRecipe {
  std::vector<std::pair<float, float>> partials;
  bool sustained = true;
  float decaySeconds = 1.5f;  // e-folding time of the fundamental when not sustained
  float attackSeconds = 0.01f;
};

// Writes "<dir>/<stem>_<note>.wav" samples and returns the SFZ text that maps
// them across the keyboard (sample paths relative to `dir`'s parent, under
// `sampleFolder`).
std::string writeAdditiveInstrument(const std::string& dir, const std::string& sampleFolder,
                                    const std::string& stem, const AdditiveRecipe& recipe);

// The drum kit stand-in on the General MIDI drum notes.
std::string writeGeneratedDrums(const std::string& dir, const std::string& sampleFolder);

// The three interface clicks on notes 0, 1 and 2.
std::string writeInterfaceClicks(const std::string& dir, const std::string& sampleFolder);

}  // namespace sorvane::tools
