#pragma once
// The song's recorded accompaniment: an mp3 decoded whole, played through a
// SoundTouch time-stretcher so it follows the song tempo (tempo ratio) and the
// player's transposition (pitch), and pulled back in step with the song clock
// when it drifts more than 40 ms from where the beat-time table says it should
// be. The stretcher's own latency (measured for the ratio and pitch in use)
// is taken into account, so what is heard is where the clock is. A mono file
// is played on both channels.
//
// Threads: load/unload, setQuarterTimes and setPitchFromTransposition are
// [main] (they may wait up to one audio block before freeing the previous
// data); the other setters are [any] and only store atomics; render() is
// [audio]. The stretcher and the feeding
// position belong to the audio thread alone; other threads post requests.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sound/callback_gate.h"

namespace soundtouch {
class SoundTouch;
}

namespace sorvane {

// A whole decoded file, always two interleaved channels.
struct DecodedAudio {
  std::vector<float> samples;
  int sourceChannels = 0;  // channels in the file (1 is duplicated to 2)
  uint64_t frames = 0;
  int sampleRate = 0;
};

// Decodes an mp3 completely. False with a message naming the file on failure.
bool decodeMp3(const std::string& path, DecodedAudio* out, std::string* error);

class Accompaniment {
 public:
  static constexpr int kOutputRate = 48000;

  Accompaniment(Clock& clock, const CallbackGate& gate);
  ~Accompaniment();
  Accompaniment(const Accompaniment&) = delete;
  Accompaniment& operator=(const Accompaniment&) = delete;

  // Frees any loaded file, decodes `path` and makes it the accompaniment at
  // position 0, tempo ratio 1.0. On failure nothing is loaded, the message is
  // printed to the log and returned in `error`.  [main]
  bool load(const std::string& path, std::string* error = nullptr);
  // Loads already decoded audio (tests, generated audio).  [main]
  void loadDecoded(DecodedAudio audio);
  void unload();  // [main]
  bool loaded() const noexcept { return track_.load(std::memory_order_acquire) != nullptr; }

  void setFeeding(bool on) noexcept { feeding_.store(on); }  // [any]
  bool feeding() const noexcept { return feeding_.load(); }
  // Position 0 and an empty stretcher, applied at the next block.  [any]
  void rewind() noexcept { rewindRequests_.fetch_add(1); }
  // Current song tempo / the song's own tempo. Measures the stretcher's
  // latency at the new ratio (a few ms of work).  [main]
  void setTempoRatio(float ratio);
  float tempoRatio() const noexcept { return tempoRatio_.load(); }
  // Pitch from the transposition (semitones), folded into -6..6. A change
  // while a file is loaded builds a new stretcher (changing SoundTouch's pitch
  // allocates) and swaps it in; what the old one still held is dropped.  [main]
  void setPitchFromTransposition(int transposition);
  float pitchSemitones() const noexcept { return pitch_.load(); }
  void setOffsetMs(int ms) noexcept { offsetMs_.store(ms); }  // [any]
  // Seconds at the start of each quarter note of the song.  [main]
  void setQuarterTimes(std::vector<double> times);
  // Clock correction runs only while playing with rhythm and before the end.  [MyThread]
  void setClockCorrection(bool playingWithRhythm, double songEndPosition) noexcept;
  void setSongPosition(double quarters) noexcept { songPosition_.store(quarters); }  // [MyThread]

  // The stretcher's latency at the ratio and pitch in use, in output frames.  [any]
  double latencyFrames() const noexcept { return latencyOut_.load(); }
  // Last wanted - heard position, in frames of the file and in ms.  [any]
  int64_t driftFrames() const noexcept { return drift_.load(); }
  int64_t driftMs() const noexcept;
  bool endReached() const noexcept { return endReached_.load(); }
  // How often the clock correction has moved the position since the load.  [any]
  uint32_t jumps() const noexcept { return jumps_.load(std::memory_order_relaxed); }
  uint64_t position() const noexcept { return position_.load(); }

  // Feeds the stretcher for a block of `n` frames and receives up to n stereo
  // frames into `out` (2n floats), zero-filling the rest. Returns whether a
  // file is loaded.  [audio]
  bool render(float* out, int n) noexcept;

 private:
  struct Track;
  void publish(std::unique_ptr<Track> track);
  void applyRequests(Track& t) noexcept;
  void correctClock(Track& t) noexcept;
  void feed(Track& t, int n) noexcept;

  Clock& clock_;
  const CallbackGate& gate_;
  std::atomic<Track*> track_{nullptr};
  std::atomic<std::vector<double>*> quarterTimes_{nullptr};

  std::atomic<bool> feeding_{false};
  std::atomic<uint32_t> rewindRequests_{0};
  std::atomic<float> tempoRatio_{1.0f};
  std::atomic<float> pitch_{0.0f};
  std::atomic<int> offsetMs_{190};
  std::atomic<bool> correctionOn_{false};
  std::atomic<double> songEnd_{0.0};
  std::atomic<double> songPosition_{0.0};

  std::atomic<double> latencyOut_{0.0};
  std::atomic<uint32_t> jumps_{0};
  std::atomic<uint64_t> position_{0};
  std::atomic<int64_t> drift_{0};
  std::atomic<bool> endReached_{false};
};

}  // namespace sorvane
