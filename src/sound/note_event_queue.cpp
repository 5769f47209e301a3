/*
 * Each cell carries a sequence number telling which side may use it next and on which lap.
 * Producers and consumers claim positions with a compare-exchange on their own counter and never
 * lock.
 */
#include "sound/note_event_queue.h"

namespace sorvane {

NoteEventQueue::NoteEventQueue() {
  // Cell i starts at sequence i: free for the producer that reaches position i.
  for (size_t i = 0; i < kCapacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
}

bool NoteEventQueue::push(const NoteEvent& e) noexcept {
  size_t pos = enqueuePos_.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells_[pos & kMask];
    size_t seq = cell.sequence.load(std::memory_order_acquire);
    // 0 means the cell is free for pos; negative means it still holds an event from the previous
    // lap; positive means another producer already took pos, so the position is reloaded.
    auto diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos);
    if (diff == 0) {
      if (enqueuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        cell.event = e;
        cell.sequence.store(pos + 1, std::memory_order_release);
        return true;
      }
    } else if (diff < 0) {
      return false;  // full
    } else {
      pos = enqueuePos_.load(std::memory_order_relaxed);
    }
  }
}

bool NoteEventQueue::pop(NoteEvent& e) noexcept {
  size_t pos = dequeuePos_.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells_[pos & kMask];
    size_t seq = cell.sequence.load(std::memory_order_acquire);
    auto diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos + 1);
    if (diff == 0) {
      if (dequeuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        e = cell.event;
        cell.sequence.store(pos + kMask + 1, std::memory_order_release);
        return true;
      }
    } else if (diff < 0) {
      return false;  // empty
    } else {
      pos = dequeuePos_.load(std::memory_order_relaxed);
    }
  }
}

}  // namespace sorvane
