#pragma once
// The short reverb on the user's instrument: a fixed seven-tap feedback echo
// over two 32,768-frame rings. Each frame adds the seven delayed ring values
// (tap gain x wet gain) to the dry sample, then writes the result back into the
// ring, so the echoes feed back. Owned by the AudioEngine; used only on the
// audio thread after construction.

#include <array>
#include <cstdint>
#include <memory>

namespace sorvane {

class Reverb {
 public:
  static constexpr int kRingFrames = 32768;
  static constexpr int kTaps = 7;
  struct Tap {
    int delay;   // frames
    float gain;
  };

  explicit Reverb(double sampleRate = 48000.0);

  // Adds the echoes to `n` frames of the two channels in place.  [audio]
  void process(float* left, float* right, int n) noexcept;
  // Zeroes the rings once; later calls do nothing until process() runs again.  [audio]
  void clearIfNeeded() noexcept;
  bool cleared() const noexcept { return cleared_; }
  const std::array<Tap, kTaps>& taps() const noexcept { return taps_; }

 private:
  std::array<Tap, kTaps> taps_{};
  std::unique_ptr<float[]> ringLeft_;
  std::unique_ptr<float[]> ringRight_;
  int writeIndex_ = 0;
  bool cleared_ = true;
  float tapScale_ = 1.0f;
  float wetGain_ = 0.5f;
};

}  // namespace sorvane
