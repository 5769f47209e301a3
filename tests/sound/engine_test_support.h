#pragma once
// Helpers for the audio engine tests: a synthesizer that adds a constant
// stereo value to every frame, and one that counts its destruction.

#include <atomic>
#include <memory>

#include "sound/synthesizer.h"

namespace sorvane::testing {

class ConstVoice : public SynthesizerVoice {
 public:
  ConstVoice(float l, float r) : l_(l), r_(r) { currentNote = 60; }
  void startNote(int, float, SynthesizerSound*, int) override {}
  void stopNote(bool) override {}
  void pitchWheelMoved(int) override {}
  void controllerMoved(int, int) override {}
  void renderNextBlock(SampleBuffer& out, int start, int count) noexcept override {
    for (int i = start; i < start + count; ++i) {
      out.channel(0)[i] += l_;
      out.channel(1)[i] += r_;
    }
  }

 private:
  float l_, r_;
};

class CountedSynth : public Synthesizer {
 public:
  explicit CountedSynth(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
  ~CountedSynth() override {
    if (destroyed_) destroyed_->fetch_add(1);
  }

 private:
  std::atomic<int>* destroyed_;
};

inline std::unique_ptr<Synthesizer> constSynth(float l, float r,
                                               std::atomic<int>* destroyed = nullptr) {
  auto s = std::make_unique<CountedSynth>(destroyed);
  s->addVoice(std::make_unique<ConstVoice>(l, r));
  return s;
}

}  // namespace sorvane::testing
