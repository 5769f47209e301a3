#pragma once
// NoteEventQueue: the bounded lock-free queue of small note events. The main
// thread and MyThread push; the audio thread pops at the top of each render
// block. When the queue is full the event is dropped and push returns false.

#include <cstdint>

#include "platform/bounded_queue.h"

namespace sorvane {

struct NoteEvent {
  enum class Kind : uint8_t { noteOn, noteOff, allNotesOff, pitchWheel, controller };
  Kind kind = Kind::noteOn;
  bool allowTailOff = true;
  uint8_t channel = 1;
  uint8_t note = 0;        // note, or controller number
  int32_t value = 0;       // pitch wheel or controller value
  float velocity = 0.0f;   // 0..1 for note-on
};

using NoteEventQueue = BoundedQueue<NoteEvent, 1024>;

}  // namespace sorvane
