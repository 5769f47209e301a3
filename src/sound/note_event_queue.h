#pragma once
// NoteEventQueue: a bounded lock-free multi-producer queue of small note
// events. The main thread and MyThread push; the audio thread pops at the
// top of each render block. Push never blocks and never allocates; when the
// queue is full the event is dropped and push returns false.
// (Bounded MPMC ring with a sequence number per cell.)

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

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

class NoteEventQueue {
 public:
  static constexpr size_t kCapacity = 1024;  // power of two

  NoteEventQueue();
  NoteEventQueue(const NoteEventQueue&) = delete;
  NoteEventQueue& operator=(const NoteEventQueue&) = delete;

  bool push(const NoteEvent& e) noexcept;  // [any]
  bool pop(NoteEvent& e) noexcept;         // [audio] (any, but one consumer expected)

 private:
  struct Cell {
    std::atomic<size_t> sequence;
    NoteEvent event;
  };
  static constexpr size_t kMask = kCapacity - 1;
  std::array<Cell, kCapacity> cells_;
  alignas(64) std::atomic<size_t> enqueuePos_{0};
  alignas(64) std::atomic<size_t> dequeuePos_{0};
};

}  // namespace sorvane
