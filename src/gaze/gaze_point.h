#pragma once
// The gaze point every consumer reads, and its thread-safe publication.
//
// A point is published as one 64-bit word holding x and y, so a reader never
// sees the x of one sample with the y of another, whichever threads write
// (tracker intake on MyThread, the presence check and the mouse on main).
// z is always 0 and is not stored.

#include <atomic>
#include <cstdint>
#include <cstring>

namespace sorvane {

// Window pixels, origin top left, y downwards; z always 0.
struct GazePoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

inline bool operator==(const GazePoint& a, const GazePoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const GazePoint& a, const GazePoint& b) { return !(a == b); }

// No gaze: outside every window and every target.
inline constexpr GazePoint kNoGaze{-100.0f, -100.0f, 0.0f};

class AtomicGazePoint {
 public:
  explicit AtomicGazePoint(GazePoint p = {}) : bits_(pack(p)) {}
  AtomicGazePoint(const AtomicGazePoint&) = delete;
  AtomicGazePoint& operator=(const AtomicGazePoint&) = delete;

  GazePoint load() const { return unpack(bits_.load(std::memory_order_acquire)); }  // [any]
  void store(GazePoint p) { bits_.store(pack(p), std::memory_order_release); }     // [any]

 private:
  static uint64_t pack(GazePoint p) {
    uint32_t x, y;
    std::memcpy(&x, &p.x, sizeof x);
    std::memcpy(&y, &p.y, sizeof y);
    return (static_cast<uint64_t>(x) << 32) | y;
  }
  static GazePoint unpack(uint64_t bits) {
    uint32_t x = static_cast<uint32_t>(bits >> 32), y = static_cast<uint32_t>(bits);
    GazePoint p;
    std::memcpy(&p.x, &x, sizeof x);
    std::memcpy(&p.y, &y, sizeof y);
    return p;
  }

  std::atomic<uint64_t> bits_;
  static_assert(std::atomic<uint64_t>::is_always_lock_free, "gaze point must be lock-free");
};

}  // namespace sorvane
