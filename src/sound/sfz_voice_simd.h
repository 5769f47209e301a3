#pragma once
// The vector inner loop of SFZVoice for int16 samples: several output frames
// per step, the stored values read directly in vector width (SSE2 on every
// x86-64; AVX2 with gathers when the processor has it, chosen once at run
// time). Used by SFZVoice::renderNextBlock for runs in which no gain glide,
// loop wrap, end or envelope segment change occurs; the per-frame reference
// (SFZVoice::renderScalar) stays the oracle.
//
// Agreement with the reference: the interpolation, gains and mix are the
// same operations in the same order. The read position and the envelope
// level, which the reference sums frame by frame, are formed per lane as
// start + k x step with the step rounded as each frame's sum would round it
// (see sfz_voice_simd.cpp): bit for bit for linear segments and the long
// decay. A steep exponential segment (the release) changes its rounded step
// every few frames; there the level is level x slope^k per lane, carried in
// double, and the output stays within 1e-6 of its peak of the reference's
// (whose own frame-by-frame float product wanders by about that much).
// Groups where neither holds exactly (a binade edge, a rounding tie) take
// the per-frame loop.
//
// Pure functions of their arguments; safe on any thread.

#include <cstdint>

namespace sorvane {

enum class VoiceSimd : uint8_t { scalar, sse2, avx2 };

// One run of frames: the voice's state goes in and comes out updated.
struct VoiceRun {
  const int16_t* inL = nullptr;
  const int16_t* inR = nullptr;  // null: mono source (right = left)
  float* outL = nullptr;
  float* outR = nullptr;  // null: mono block (the two sides averaged)
  int frames = 0;
  double position = 0.0;
  double ratio = 1.0;
  float level = 0.0f;
  float slope = 0.0f;
  bool exponential = false;  // level x slope per frame, else level + slope
  float gainLeft = 0.0f;     // include the int16 scale 2^-15
  float gainRight = 0.0f;
};

// Renders `run` with the given instruction set (scalar: the plain loop).
// Reads inL/inR at floor(position) and the frame after it, for every frame.
void renderInt16Run(VoiceRun& run, VoiceSimd simd) noexcept;

// The widest set this processor runs; what the fast path uses unless a
// test or benchmark chose another with setVoiceSimd.
VoiceSimd bestVoiceSimd() noexcept;
VoiceSimd currentVoiceSimd() noexcept;
// [any, before rendering] Tests and benchmarks compare the paths; a request
// above bestVoiceSimd() is lowered to it.
void setVoiceSimd(VoiceSimd simd) noexcept;
const char* voiceSimdName(VoiceSimd simd) noexcept;

}  // namespace sorvane
