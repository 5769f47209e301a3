/*
 * Measures time as microseconds since construction on the monotonic steady clock, so wall-clock
 * changes never move it; sleeping blocks the calling thread.
 */
#include "platform/clock.h"

#include <thread>

namespace sorvane {

SteadyClock::SteadyClock() : start_(std::chrono::steady_clock::now()) {}

int64_t SteadyClock::micros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

void SteadyClock::sleepMicros(int64_t us) {
  std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace sorvane
