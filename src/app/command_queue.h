#pragma once
// The bounded queue through which other threads (MIDI input, OSC on
// MyThread) hand commands to the main thread, which drains it in update.
// A full queue drops the new command and counts it: a flood of remote
// presses must not grow memory or block the sender.
//
// Threads: push() [any]; drain() [main]. The lock is held only to copy one
// small value, never while slow work runs.

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

#include "ui/command.h"

namespace sorvane {

class CommandQueue {
 public:
  static constexpr size_t kCapacity = 64;

  // False (and counted) when the queue is full. Only kind, value and source
  // cross threads; text stays empty, so a push never allocates.
  bool push(CommandKind kind, int value, CommandSource source);  // [any]

  // Hands every waiting command to `handle`, oldest first.  [main]
  template <typename F>
  void drain(F&& handle) {
    for (;;) {
      Item item;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        if (count_ == 0) return;
        item = items_[head_];
        head_ = (head_ + 1) % kCapacity;
        --count_;
      }
      Command c;
      c.kind = item.kind;
      c.value = item.value;
      c.source = item.source;
      handle(c);
    }
  }

  size_t dropped() const { return dropped_.load(); }  // [any]

 private:
  struct Item {
    CommandKind kind = CommandKind::StopPlay;
    int value = 0;
    CommandSource source = CommandSource::Program;
  };
  std::mutex mutex_;
  std::array<Item, kCapacity> items_{};
  size_t head_ = 0;
  size_t count_ = 0;
  std::atomic<size_t> dropped_{0};
};

}  // namespace sorvane
