#pragma once
// SFZSynth: the sampler. Owns a fixed set of SFZVoice objects (128 for an
// instrument, 32 for the interface sounds) and one SFZSound. Voices are never
// stolen. Thread rules are those of Synthesizer (synthesizer.h): note events
// from any thread through the queue, rendering on one thread, destruction
// only after the render section is left.
//
// Typical set-up (loading thread):
//   auto synth = std::make_unique<SFZSynth>(128);
//   auto sound = std::make_unique<SFZSound>(path);
//   sound->loadRegions(); sound->loadSamples(&progress);
//   synth->addSound(std::move(sound));
//   synth->setCurrentPlaybackSampleRate(48000);
//   ... publish to the audio thread ...

#include <cstdint>

#include "sound/sfz_sound.h"
#include "sound/sfz_voice.h"
#include "sound/synthesizer.h"

namespace sorvane {

class SFZSynth : public Synthesizer {
 public:
  explicit SFZSynth(int voices = 128);

  SFZSound* sfzSound() const;  // the first sound, or null
  int noteVelocity(int note) const { return noteVelocities_[note & 127]; }
  SFZVoice* sfzVoice(int i) const { return static_cast<SFZVoice*>(voice(i)); }

 protected:
  void applyNoteOn(int channel, int note, float velocity) override;
  void applyNoteOff(int channel, int note, bool allowTailOff) override;

 private:
  uint8_t noteVelocities_[128] = {};
};

}  // namespace sorvane
