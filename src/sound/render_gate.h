#pragma once
// RenderGate: the hand-over between the audio callback and a thread that
// replaces or destroys synthesizers. The callback enters the gate before it
// touches any synthesizer and leaves it afterwards; a thread about to swap or
// destroy synthesizers closes the gate and waits until the callback is out.
//
// The callback marks itself rendering *before* it reads the open flag and
// the closer clears the open flag *before* it reads the rendering mark (both
// sequentially consistent), so after closeAndWait() returns no render can
// be running or start until open() is called again.

#include <atomic>

#include "platform/clock.h"

namespace sorvane {

class RenderGate {
 public:
  // [audio] True when synthesizers may be rendered; then call leave().
  bool enter() noexcept {
    rendering_.store(true, std::memory_order_seq_cst);
    if (open_.load(std::memory_order_seq_cst)) return true;
    rendering_.store(false, std::memory_order_release);
    return false;
  }
  void leave() noexcept { rendering_.store(false, std::memory_order_release); }  // [audio]

  // [main, MyThread] Closes the gate and waits (1 ms steps) until the
  // callback has left its render section.
  void closeAndWait(Clock& clock) {
    open_.store(false, std::memory_order_seq_cst);
    while (rendering_.load(std::memory_order_seq_cst)) clock.sleepMicros(1000);
  }
  void open() { open_.store(true, std::memory_order_seq_cst); }  // [any]
  bool isOpen() const { return open_.load(std::memory_order_acquire); }  // [any]
  bool rendering() const { return rendering_.load(std::memory_order_acquire); }  // [any]

 private:
  std::atomic<bool> open_{false};
  std::atomic<bool> rendering_{false};
};

}  // namespace sorvane
