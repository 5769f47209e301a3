#pragma once
// EngineSlot: one synthesizer slot of the AudioEngine as note output sees it.
// Every call goes through the engine's counted note path, which setSynth
// waits for before it frees a replaced synthesizer, so a note sent from
// MyThread can never reach a synthesizer the main thread is freeing during an
// instrument change. The slot is looked up on every call, so a synthesizer
// loaded later is picked up. Called from [main] and [MyThread].

#include "midi/note_output.h"
#include "sound/audio_engine.h"

namespace sorvane {

class EngineSlot final : public SynthTarget {
 public:
  EngineSlot(AudioEngine& engine, int slot) : engine_(engine), slot_(slot) {}
  void noteOn(int channel, int note, float velocity) override { engine_.noteOn(slot_, channel, note, velocity); }
  void noteOff(int channel, int note, bool allowTailOff) override {
    engine_.noteOff(slot_, channel, note, allowTailOff);
  }
  void allNotesOff(int channel, bool allowTailOff) override { engine_.allNotesOff(slot_, channel, allowTailOff); }
  void controller(int channel, int number, int value) override {
    engine_.controller(slot_, channel, number, value);
  }

 private:
  AudioEngine& engine_;
  int slot_;
};

}  // namespace sorvane
