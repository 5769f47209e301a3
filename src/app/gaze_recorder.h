#pragma once
// Records a player's session in the script format of `sorvane play`, so it
// can be replayed exactly: tracker samples as they arrive (raw, which replay
// feeds back in, and the filtered point as an informational "filtered" line),
// mouse moves, clicks and keys. Times are the Clock's milliseconds.
//
// Threads: tracker() is [MyThread] and only writes into a fixed ring (no
// allocation, no file access); everything else is [main], and flush(),
// called once per frame, writes what has gathered.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gaze/gaze_point.h"

namespace sorvane {

class GazeRecorder {
 public:
  ~GazeRecorder();

  // Creates `path` (or appends to it); false with a message naming it when
  // that fails. A file already open is closed first.
  bool open(const std::string& path, std::string* error, bool append = false);
  // Writes what has gathered and closes the file.
  void close();
  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  void tracker(int64_t tMs, GazePoint raw, GazePoint filtered);  // [MyThread]
  void mouse(int64_t tMs, int x, int y);
  void click(int64_t tMs, int x, int y);
  // `key` as the script names it (see play_script.h).
  void keyDown(int64_t tMs, const std::string& key, bool alt);
  void keyUp(int64_t tMs, const std::string& key);
  void flush();
  // Samples lost because the ring was full between two frames.
  uint64_t dropped() const { return dropped_.load(); }

 private:
  struct Sample {
    int64_t tMs;
    float rawX, rawY, x, y;
  };
  static constexpr size_t kRing = 4096;
  void line(const char* text);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::array<Sample, kRing> ring_{};
  std::atomic<size_t> head_{0};  // written by MyThread
  std::atomic<size_t> tail_{0};  // written by main
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace sorvane
