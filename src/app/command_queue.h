#pragma once
// The bounded queue through which other threads (MIDI input, OSC on
// MyThread) hand commands to the main thread, which drains it in update.
// A full queue drops the new command and counts it: a flood of remote
// presses must not grow memory or block the sender.
//
// Threads: push() [any]; drain() [main]. Lock-free: only kind, value and
// source cross threads (text stays empty), so a push never allocates.

#include <atomic>
#include <cstddef>

#include "platform/bounded_queue.h"
#include "remote/osc_receiver.h"
#include "ui/command.h"

namespace sorvane {

class CommandQueue {
 public:
  static constexpr size_t kCapacity = 64;

  // False (and counted) when the queue is full.  [any]
  bool push(CommandKind kind, int value, CommandSource source) {
    if (items_.push(Item{kind, value, source})) return true;
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }

  // Hands every waiting command to `handle`, oldest first.  [main]
  template <typename F>
  void drain(F&& handle) {
    Item item;
    while (items_.pop(item)) handle(Command{item.kind, item.value, item.source, {}});
  }

  size_t dropped() const { return dropped_.load(std::memory_order_relaxed); }  // [any]

 private:
  struct Item {
    CommandKind kind = CommandKind::StopPlay;
    int value = 0;
    CommandSource source = CommandSource::Program;
  };
  BoundedQueue<Item, kCapacity> items_;
  std::atomic<size_t> dropped_{0};
};

// The OSC remote's presses ("/btn0".."/btn3": Stop/Play, stop and rewind,
// tempo -5, tempo +5) as commands, whatever plays: without a song the song
// run keeps them waiting with the keys' requests.  [MyThread]
void queueRemotePresses(OscReceiver& osc, CommandQueue& queue);

}  // namespace sorvane
