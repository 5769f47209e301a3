#pragma once
// AudioEngine: the mixer behind the audio output. Each block it feeds and
// receives the accompaniment, renders the user's synthesizer (with the
// reverb), the accompaniment-track synthesizers, the guide synthesizer and the
// interface-sound synthesizer, mixes them (or splits them to the two ears),
// then applies the gain follower, the master gain and the safety limiter
// (transparent below -3 dBFS, never a clipped or non-finite sample). Headless: the device
// back-end calls audioOut(); `sorvane render` calls renderOffline().
//
// Threads:
//  - audioOut / renderOffline: one rendering thread at a time [audio].
//  - setSynth: [main, MyThread]; publishes the new synthesizer by an atomic
//    swap, waits (at most one block) until the callback cannot hold the old
//    one, then frees it on the calling thread. Never call it from [audio].
//  - every other setter: [any]; plain atomics read once per block.
// Nothing in audioOut allocates, locks, prints or touches files.

#include <array>
#include <atomic>
#include <memory>

#include "platform/audio_device.h"
#include "platform/clock.h"
#include "sound/accompaniment.h"
#include "sound/gain_follower.h"
#include "sound/callback_gate.h"
#include "sound/reverb.h"
#include "sound/safety_limiter.h"
#include "sound/synthesizer.h"

namespace sorvane {

class AudioEngine final : public AudioRenderer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr int kMaxBlock = 1024;  // largest "bufferSize"; larger blocks render in pieces
  static constexpr int kTracks = 49;      // one per catalog index

  // Synthesizer slots: main (the user's instrument), guide, interface sounds,
  // then one per catalog index for the accompaniment tracks.
  static constexpr int kMainSlot = 0;
  static constexpr int kGuideSlot = 1;
  static constexpr int kInterfaceSlot = 2;
  static constexpr int trackSlot(int catalogIndex) { return 3 + catalogIndex; }
  static constexpr int kSlots = 3 + kTracks;

  explicit AudioEngine(Clock& clock);
  ~AudioEngine() override;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  void audioOut(float* interleaved, int frames, int channels) noexcept override;  // [audio]
  // Renders `frames` stereo frames into `interleaved` (zeroed first), in
  // blocks of at most `blockSize` frames, exactly as the device would.  [offline]
  void renderOffline(float* interleaved, int frames, int blockSize = 512) noexcept;

  // Replaces the synthesizer in `slot` (null empties it) and frees the old
  // one once the callback has let go of it.  [main, MyThread]
  void setSynth(int slot, std::unique_ptr<Synthesizer> synth);
  // The synthesizer in `slot`; valid only until the next setSynth on that
  // slot. Threads that may race a swap send notes through the calls below.  [any]
  Synthesizer* synth(int slot) const noexcept;

  // Note events for the synthesizer in `slot`, safe against a concurrent
  // setSynth (which waits for senders to finish before freeing). False when
  // the slot is empty or the synthesizer's queue is full.  [any]
  bool noteOn(int slot, int channel, int note, float velocity) noexcept;
  bool noteOff(int slot, int channel, int note, bool allowTailOff) noexcept;
  bool allNotesOff(int slot, int channel, bool allowTailOff) noexcept;
  bool controller(int slot, int channel, int number, int value) noexcept;
  bool pitchWheel(int slot, int channel, int value) noexcept;

  // Readiness: silence (reverb memory cleared) until both are set.  [any]
  void setInstrumentsLoaded(bool on) noexcept { instrumentsLoaded_.store(on); }
  void setSynthsUsable(bool on) noexcept { synthsUsable_.store(on); }
  bool instrumentsLoaded() const noexcept { return instrumentsLoaded_.load(); }
  bool synthsUsable() const noexcept { return synthsUsable_.load(); }

  // Switches.  [any]
  void setReverb(bool on) noexcept { reverbOn_.store(on); }
  // Split: the user's instrument on the right ear, everything else on the left.
  void setSplit(bool on) noexcept { splitOn_.store(on); }
  void setAudioGuide(bool on) noexcept { audioGuideOn_.store(on); }
  void setInterfaceSounds(bool on) noexcept { interfaceOn_.store(on); }
  // Notes go to an external synthesizer: only the accompaniment sounds.
  void setMidiOutMode(bool on) noexcept { midiOutMode_.store(on); }
  void setSongRunning(bool on) noexcept { songRunning_.store(on); }
  void setTrackUsed(int catalogIndex, bool used) noexcept;
  void clearTrackUsed() noexcept;

  // Gains from the stepper values.  [any]
  void setAccompanimentStepper(int value) noexcept;  // (value / 15)^2
  void setUserStepper(int value) noexcept;           // value^1.4 / 10
  void setMasterStepper(int value) noexcept;         // value^1.4 / 10
  float accompanimentGain() const noexcept { return accompanimentGain_.load(); }
  float userGain() const noexcept { return userGain_.load(); }
  float masterGain() const noexcept { return masterGain_.load(); }

  // Display values.  [any]
  float lastBlockPeak() const noexcept { return blockPeak_.load(std::memory_order_relaxed); }
  float followerGain() const noexcept { return followerShown_.load(std::memory_order_relaxed); }

  Accompaniment& accompaniment() noexcept { return accompaniment_; }
  const Accompaniment& accompaniment() const noexcept { return accompaniment_; }
  const CallbackGate& gate() const noexcept { return gate_; }

 private:
  struct Pair {
    std::unique_ptr<float[]> left, right;
  };
  // One piece of at most kMaxBlock frames.
  void renderPiece(float* out, int n, int channels) noexcept;
  void renderSynths(int n, bool songRunning, bool guide) noexcept;
  void mixFrames(float* out, int n, int channels, bool haveAccompaniment, bool midiOut) noexcept;
  template <typename Send>
  bool send(int slot, Send send) noexcept;

  Clock& clock_;
  CallbackGate gate_;
  Accompaniment accompaniment_;
  Reverb reverb_;
  GainFollower follower_;
  SafetyLimiter limiter_{kSampleRate};
  std::array<std::atomic<Synthesizer*>, kSlots> slots_{};
  std::atomic<int> senders_{0};  // note senders between loading a slot and pushing
  std::array<Pair, kSlots> buffers_;  // working buffers, index = slot
  std::unique_ptr<float[]> stretched_;
  std::array<std::atomic<bool>, kTracks> trackUsed_{};

  std::atomic<bool> instrumentsLoaded_{false};
  std::atomic<bool> synthsUsable_{false};
  std::atomic<bool> reverbOn_{false};
  std::atomic<bool> splitOn_{false};
  std::atomic<bool> audioGuideOn_{false};
  std::atomic<bool> interfaceOn_{true};
  std::atomic<bool> midiOutMode_{false};
  std::atomic<bool> songRunning_{false};
  std::atomic<float> accompanimentGain_{0.04f};  // stepper 3
  std::atomic<float> userGain_{2.5118864f};      // stepper 10
  std::atomic<float> masterGain_{2.5118864f};    // stepper 10

  // Audio-thread state.
  float previousPeak_ = 0.0f;
  std::array<bool, kTracks> usedNow_{};  // used flags as rendered this block
  bool guideNow_ = false;
  std::atomic<float> blockPeak_{0.0f};
  std::atomic<float> followerShown_{1.0f};
};

}  // namespace sorvane
