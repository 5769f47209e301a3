#pragma once
// The click sounds of the dwell buttons: note 0, 1 or 2 on channel 1 of the
// interface synthesizer at velocity 0.3 (the sounds are one-shot, so no
// note-off follows). [main]

#include "sound/audio_engine.h"
#include "ui/interface_sound.h"

namespace sorvane {

class InterfaceSounds final : public InterfaceSound {
 public:
  explicit InterfaceSounds(AudioEngine& engine) : engine_(engine) {}
  void play(int soundNumber) override {
    engine_.noteOn(AudioEngine::kInterfaceSlot, 1, soundNumber, 0.3f);
  }

 private:
  AudioEngine& engine_;
};

}  // namespace sorvane
