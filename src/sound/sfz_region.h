#pragma once
// SoundRegion: one region of an SFZ instrument, or the values a group passes
// on to its regions. A plain record; the cleared values are the defaults.

#include <cstdint>

namespace sorvane {

class InstrumentSample;

enum class TriggerKind : int32_t { attack = 0, release = 1, first = 2, legato = 3 };

enum class LoopMode : int32_t {
  sampleLoop = 0,  // loop when the sample carries loop points
  noLoop = 1,
  oneShot = 2,
  loopContinuous = 3,
  loopSustain = 4,
};

// Times in seconds; start and sustain in percent.
struct EnvelopeTimes {
  float delay = 0.0f;
  float start = 0.0f;
  float attack = 0.0f;
  float hold = 0.0f;
  float decay = 0.0f;
  float sustain = 0.0f;
  float release = 0.0f;
};

struct SoundRegion {
  InstrumentSample* sample = nullptr;  // owned by the SFZSound
  uint8_t lokey = 0;
  uint8_t hikey = 127;
  uint8_t lovel = 0;
  uint8_t hivel = 127;
  TriggerKind trigger = TriggerKind::attack;
  uint32_t group = 0;
  uint32_t offBy = 0;
  int32_t offMode = 0;  // 0: an off_by stop uses the fast release
  uint32_t offset = 0;
  uint32_t end = 0;
  bool negativeEnd = false;
  LoopMode loopMode = LoopMode::sampleLoop;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  int32_t transpose = 0;
  int32_t tune = 0;
  int32_t pitchKeycenter = 60;
  int32_t pitchKeytrack = 100;
  int32_t bendUp = 200;
  int32_t bendDown = -200;
  float volume = 0.0f;
  float pan = 0.0f;
  float ampVeltrack = 100.0f;
  EnvelopeTimes ampeg{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f};
  EnvelopeTimes ampegVeltrack{};

  void clear() { *this = SoundRegion(); }
  // Lookup rule: keys and velocity as 8-bit values, trigger equal, or attack
  // when first or legato is asked.
  bool matches(int note, int velocity, TriggerKind trigger) const;
};

}  // namespace sorvane
