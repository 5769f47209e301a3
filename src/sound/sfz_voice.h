#pragma once
// SFZVoice: plays one region of an SFZSound: reads the sample at the pitch
// ratio with linear interpolation, optional looping, a gliding stereo gain
// and the AmpEnvelope, and adds into the render block. Owned by its SFZSynth;
// every method runs on the rendering thread. Samples stored as int16 or as
// float (SampleData) take the same arithmetic: the render calls choose the
// form once per call, and an int16 value is read as value x 2^-15.

#include <cstdint>

#include "sound/amp_envelope.h"
#include "sound/sfz_region.h"
#include "sound/synthesizer.h"

namespace sorvane {

class SampleData;
class SFZSound;

class SFZVoice : public SynthesizerVoice {
 public:
  SFZVoice();

  void setRegion(const SoundRegion* region) { region_ = region; }
  const SoundRegion* region() const { return region_; }

  void startNote(int note, float velocity, SynthesizerSound* sound, int pitchWheel) override;
  void stopNote(bool allowTailOff) override;
  // Off-by stop: fast release when the region's off mode is 0.
  void stopNoteForGroup();
  void stopNoteQuick();  // fast release
  void pitchWheelMoved(int value) override;
  void controllerMoved(int, int) override {}
  // Fast path: runs of frames without per-frame checks where possible; int16
  // runs go through the vector loop of sfz_voice_simd.h.
  void renderNextBlock(SampleBuffer& out, int start, int count) noexcept override;
  // Reference loop: the per-frame algorithm written out plainly. The fast
  // path gives the same output: bit for bit from float sources, within float
  // rounding of the envelope and position sums from int16 sources.
  void renderScalar(SampleBuffer& out, int start, int count) noexcept;

  void freeVoice();
  bool loops() const { return loopStart_ < loopEnd_; }
  double pitchRatio() const { return pitchRatio_; }
  double sourcePosition() const { return sourceSamplePosition_; }
  int velocity() const { return velocity_; }
  const AmpEnvelope& envelope() const { return ampeg_; }
  uint32_t loopStart() const { return loopStart_; }
  uint32_t loopEnd() const { return loopEnd_; }
  uint32_t sampleEnd() const { return sampleEnd_; }

 private:
  void calcPitchRatio();
  // The sample data a render may read, or null.
  const SampleData* playingData() const noexcept;
  template <typename T>
  bool renderFrame(const T* inL, const T* inR, float* outL, float* outR, int i, uint32_t frames) noexcept;
  template <typename T>
  void renderScalarAs(const SampleData& in, SampleBuffer& out, int start, int count) noexcept;
  template <typename T>
  void renderBlockAs(const SampleData& in, SampleBuffer& out, int start, int count) noexcept;

  const SoundRegion* region_ = nullptr;
  int32_t midiNote_ = 0;
  int32_t curPitchWheel_ = 8192;
  double pitchRatio_ = 1.0;
  double sourceSamplePosition_ = 0.0;
  AmpEnvelope ampeg_;
  uint32_t sampleEnd_ = 0;
  uint32_t loopStart_ = 0;
  uint32_t loopEnd_ = 0;
  int32_t numLoops_ = 0;
  int32_t velocity_ = 0;
};

}  // namespace sorvane
