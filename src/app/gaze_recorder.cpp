/*
 * Writes a session as text lines, one event per line, with the time in milliseconds first. Mouse,
 * click and key events go straight to the file on the main thread. Tracker samples pass through a
 * single-producer ring: tracker() fills the slot at head_ and publishes it with a release store.
 * flush() reads up to head_ with an acquire load, writes two lines per sample, then advances
 * tail_.
 */
#include "app/gaze_recorder.h"

#include <cerrno>
#include <cstring>

namespace sorvane {

GazeRecorder::~GazeRecorder() { close(); }

void GazeRecorder::close() {
  if (!file_) return;
  flush();
  std::fclose(file_);
  file_ = nullptr;
}

bool GazeRecorder::open(const std::string& path, std::string* error, bool append) {
  // Reopening first drains waiting samples into the old file.
  close();
  file_ = std::fopen(path.c_str(), append ? "a" : "w");
  if (!file_) {
    if (error) *error = "cannot record gaze into " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  line("# sorvane gaze recording: t_ms,kind,...; replay with sorvane play --script");
  return true;
}

void GazeRecorder::tracker(int64_t tMs, GazePoint raw, GazePoint filtered) {
  const size_t head = head_.load(std::memory_order_relaxed);
  // head_ and tail_ only grow, and their difference is the number waiting, which stays correct
  // even across a size_t wrap. When 4096 are waiting, the new sample is dropped and counted
  // instead of overwriting an unread slot.
  if (head - tail_.load(std::memory_order_acquire) >= kRing) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  ring_[head % kRing] = Sample{tMs, raw.x, raw.y, filtered.x, filtered.y};
  // The slot is filled before head_ is published, so flush never reads a half-written sample.
  head_.store(head + 1, std::memory_order_release);
}

void GazeRecorder::line(const char* text) {
  // With no open file, events are discarded.
  if (!file_) return;
  std::fputs(text, file_);
  std::fputc('\n', file_);
}

void GazeRecorder::mouse(int64_t tMs, int x, int y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld,mouse,%d,%d", static_cast<long long>(tMs), x, y);
  line(buf);
}

void GazeRecorder::click(int64_t tMs, int x, int y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld,click,%d,%d", static_cast<long long>(tMs), x, y);
  line(buf);
}

void GazeRecorder::keyDown(int64_t tMs, const std::string& key, bool alt) {
  const std::string text = std::to_string(tMs) + ",keydown," + key + (alt ? ",alt" : "");
  line(text.c_str());
}

void GazeRecorder::keyUp(int64_t tMs, const std::string& key) {
  const std::string text = std::to_string(tMs) + ",keyup," + key;
  line(text.c_str());
}

void GazeRecorder::flush() {
  if (!file_) return;
  const size_t head = head_.load(std::memory_order_acquire);
  size_t tail = tail_.load(std::memory_order_relaxed);
  char buf[128];
  // Samples published after head_ was loaded wait for the next flush.
  for (; tail != head; ++tail) {
    const Sample& s = ring_[tail % kRing];
    const long long t = static_cast<long long>(s.tMs);
    std::snprintf(buf, sizeof buf, "%lld,gaze,%.1f,%.1f", t, s.rawX, s.rawY);
    line(buf);
    std::snprintf(buf, sizeof buf, "%lld,filtered,%.1f,%.1f", t, s.x, s.y);
    line(buf);
  }
  // tail_ is stored only after the slots are written out, so tracker can refill them only then.
  tail_.store(tail, std::memory_order_release);
  std::fflush(file_);
}

}  // namespace sorvane
