/*
 * Renders one output block at a time. audioOut brackets the whole call with the gate and cuts it
 * into pieces of at most kMaxBlock frames. For each piece the accompaniment is fed into
 * stretched_, the synthesizer slots are rendered into their own buffers, and mixFrames sums them,
 * scales, limits and writes the device layout. setSynth and send share the senders_ counter and
 * the gate so that a replaced synthesizer is freed only when neither the callback nor a note
 * sender can still hold it.
 */
#include "sound/audio_engine.h"

#include <algorithm>
#include <cmath>

#include "sound/mix_kernels.h"

namespace sorvane {

namespace {
// Scratch rows inside stretched_: [stretched 2n][mixL][mixR][follower gains].
constexpr int kMixLeft = 0;
}  // namespace

AudioEngine::AudioEngine(Clock& clock)
    : clock_(clock),
      accompaniment_(clock, gate_),
      reverb_(kSampleRate),
      stretched_(new float[5 * kMaxBlock]()) {
  for (Pair& p : buffers_) {
    p.left.reset(new float[kMaxBlock]());
    p.right.reset(new float[kMaxBlock]());
  }
  for (auto& s : slots_) s.store(nullptr);
  for (auto& u : trackUsed_) u.store(false);
}

AudioEngine::~AudioEngine() {
  for (auto& s : slots_) delete s.exchange(nullptr);
}

void AudioEngine::setSynth(int slot, std::unique_ptr<Synthesizer> synth) {
  if (slot < 0 || slot >= kSlots) return;
  // The old synthesizer is owned by `old` and deleted when the function returns, after both waits
  // below.
  std::unique_ptr<Synthesizer> old(slots_[slot].exchange(synth.release(), std::memory_order_seq_cst));
  if (!old) return;
  // The callback may have loaded the old pointer in renderSynths during the current block.
  gate_.waitUntilOutside(clock_);
  // A sender that read the old pointer is still counted until it has pushed.
  while (senders_.load(std::memory_order_seq_cst) != 0) clock_.sleepMicros(50);
}

template <typename Send>
bool AudioEngine::send(int slot, Send sendTo) noexcept {
  if (slot < 0 || slot >= kSlots) return false;
  // Counting before the load means any sender that could have read the old pointer is already
  // visible to setSynth's wait.
  senders_.fetch_add(1, std::memory_order_seq_cst);
  Synthesizer* s = slots_[slot].load(std::memory_order_seq_cst);
  // False when the slot is empty or the synthesizer refused the event.
  bool sent = s != nullptr && sendTo(*s);
  senders_.fetch_sub(1, std::memory_order_seq_cst);
  return sent;
}

bool AudioEngine::noteOn(int slot, int channel, int note, float velocity) noexcept {
  return send(slot, [&](Synthesizer& s) { return s.noteOn(channel, note, velocity); });
}

bool AudioEngine::noteOff(int slot, int channel, int note, bool allowTailOff) noexcept {
  return send(slot, [&](Synthesizer& s) { return s.noteOff(channel, note, allowTailOff); });
}

bool AudioEngine::allNotesOff(int slot, int channel, bool allowTailOff) noexcept {
  return send(slot, [&](Synthesizer& s) { return s.allNotesOff(channel, allowTailOff); });
}

bool AudioEngine::controller(int slot, int channel, int number, int value) noexcept {
  return send(slot, [&](Synthesizer& s) { return s.controller(channel, number, value); });
}

bool AudioEngine::pitchWheel(int slot, int channel, int value) noexcept {
  return send(slot, [&](Synthesizer& s) { return s.pitchWheel(channel, value); });
}

Synthesizer* AudioEngine::synth(int slot) const noexcept {
  if (slot < 0 || slot >= kSlots) return nullptr;
  return slots_[slot].load(std::memory_order_acquire);
}

void AudioEngine::setTrackUsed(int catalogIndex, bool used) noexcept {
  if (catalogIndex >= 0 && catalogIndex < kTracks) trackUsed_[catalogIndex].store(used);
}

void AudioEngine::clearTrackUsed() noexcept {
  for (auto& u : trackUsed_) u.store(false);
}

void AudioEngine::setAccompanimentStepper(int value) noexcept {
  // Stepper 3 gives 0.2² = 0.04 (the default); stepper 15 gives 1.0.
  float v = static_cast<float>(value) / 15.0f;
  accompanimentGain_.store(v * v);
}

void AudioEngine::setUserStepper(int value) noexcept {
  // Stepper 10 gives 10^1.4 / 10 ≈ 2.512 (the default); negative steppers give 0.
  userGain_.store(std::pow(static_cast<float>(std::max(value, 0)), 1.4f) / 10.0f);
}

void AudioEngine::setMasterStepper(int value) noexcept {
  masterGain_.store(std::pow(static_cast<float>(std::max(value, 0)), 1.4f) / 10.0f);
}

void AudioEngine::audioOut(float* out, int frames, int channels) noexcept {
  if (!out || frames <= 0 || channels <= 0) return;
  gate_.enter();
  // A 2500-frame request renders as 1024, 1024 and 452 frames, all inside one gate bracket.
  for (int done = 0; done < frames;) {
    int n = std::min(kMaxBlock, frames - done);
    renderPiece(out + static_cast<size_t>(done) * static_cast<size_t>(channels), n, channels);
    done += n;
  }
  gate_.leave();
}

void AudioEngine::renderOffline(float* out, int frames, int blockSize) noexcept {
  blockSize = std::clamp(blockSize, 1, kMaxBlock);
  // Each block goes through audioOut, so the gate and the accompaniment advance exactly as they
  // would for the device.
  std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
  for (int done = 0; done < frames; done += blockSize)
    audioOut(out + static_cast<size_t>(done) * kChannels, std::min(blockSize, frames - done),
             kChannels);
}

void AudioEngine::renderSynths(int n, bool songRunning, bool guide) noexcept {
  // Synthesizers that do not sound this block still apply their queued note
  // events, so a long pause cannot fill a queue and drop later note-offs.
  // Only a buffer that the mix will read is cleared.
  auto idle = [&](int slot, bool mixed) {
    Pair& p = buffers_[slot];
    if (mixed) {
      std::fill(p.left.get(), p.left.get() + n, 0.0f);
      std::fill(p.right.get(), p.right.get() + n, 0.0f);
    }
    if (Synthesizer* s = slots_[slot].load(std::memory_order_acquire)) s->processEvents();
  };
  auto render = [&](int slot) {
    Pair& p = buffers_[slot];
    std::fill(p.left.get(), p.left.get() + n, 0.0f);
    std::fill(p.right.get(), p.right.get() + n, 0.0f);
    Synthesizer* s = slots_[slot].load(std::memory_order_acquire);
    if (!s) return;
    SampleBuffer block(p.left.get(), p.right.get(), static_cast<uint32_t>(n));
    s->renderNextBlock(block, 0, n);
  };
  // The main and interface slots render every block. Tracks render only when used and the song
  // runs; the guide renders only when it is on and the song runs.
  render(kMainSlot);
  for (int t = 0; t < kTracks; ++t) {
    // The snapshot keeps mixFrames adding exactly the tracks handled here, even if a flag changes
    // mid-block. A used track that is idle gets a cleared buffer, so the mix adds silence.
    usedNow_[t] = trackUsed_[t].load();
    if (usedNow_[t] && songRunning) {
      render(trackSlot(t));
    } else {
      idle(trackSlot(t), usedNow_[t]);
    }
  }
  if (songRunning && guide) {
    render(kGuideSlot);
  } else {
    idle(kGuideSlot, guide);
  }
  render(kInterfaceSlot);
}

void AudioEngine::renderPiece(float* out, int n, int channels) noexcept {
  float* stretched = stretched_.get();
  // Rendered before the readiness check so the accompaniment keeps its position even in silent
  // blocks.
  bool haveAccompaniment = accompaniment_.render(stretched, n);
  bool midiOut = midiOutMode_.load();
  if (!midiOut) {
    if (!instrumentsLoaded_.load() || !synthsUsable_.load()) {
      reverb_.clearIfNeeded();
      return;  // silent block, accompaniment included (it was still fed)
    }
    guideNow_ = audioGuideOn_.load();
    renderSynths(n, songRunning_.load(), guideNow_);
  }
  mixFrames(out, n, channels, haveAccompaniment, midiOut);
}

void AudioEngine::mixFrames(float* out, int n, int channels, bool haveAccompaniment,
                            bool midiOut) noexcept {
  const float* stretched = stretched_.get();
  // The left mix row starts at row 2, after the 2n floats of accompaniment.
  float* left = stretched_.get() + 2 * kMaxBlock + kMixLeft;
  float* right = left + kMaxBlock;
  const bool split = splitOn_.load();
  // In split mode the help channel is the left ear and the user channel the right.
  float* help = left;
  float* user = right;
  std::fill(left, left + n, 0.0f);
  std::fill(right, right + n, 0.0f);

  if (haveAccompaniment) {
    const float g = accompanimentGain_.load();
    for (int i = 0; i < n; ++i) {
      if (split) {
        // Folded to mono at half the sum: L 0.4, R 0.2 at gain 0.04 gives 0.012 in the left ear.
        help[i] = (stretched[2 * i] + stretched[2 * i + 1]) * g * 0.5f;
      } else {
        left[i] = stretched[2 * i] * g;
        right[i] = stretched[2 * i + 1] * g;
      }
    }
  }

  auto addSource = [&](int slot, float gain) {
    const float* sl = buffers_[slot].left.get();
    const float* sr = buffers_[slot].right.get();
    if (split) {
      // In split mode the user's instrument goes to the right row and every other source to the
      // left.
      mix::addFolded(slot == kMainSlot ? user : help, sl, sr, gain, n);
    } else {
      mix::addScaled(left, sl, gain, n);
      mix::addScaled(right, sr, gain, n);
    }
  };

  if (!midiOut) {
    if (reverbOn_.load())
      reverb_.process(buffers_[kMainSlot].left.get(), buffers_[kMainSlot].right.get(), n);
    addSource(kMainSlot, userGain_.load());
    for (int t = 0; t < kTracks; ++t)
      if (usedNow_[t]) addSource(trackSlot(t), 1.0f);
    if (guideNow_) addSource(kGuideSlot, 1.0f);
    if (interfaceOn_.load()) addSource(kInterfaceSlot, 1.0f);

    const float master = masterGain_.load();
    // The follower is driven by the previous block's peak, so it reacts one block late.
    if (follower_.steady(previousPeak_)) {
      // The usual case: one gain for the whole block, the same value as
      // the frame-by-frame steps.
      const float g = follower_.value() * master;
      mix::scale(left, g, n);
      mix::scale(right, g, n);
    } else {
      float* gains = stretched_.get() + 4 * kMaxBlock;
      follower_.fill(previousPeak_, master, gains, n);
      mix::scaleBy(left, gains, n);
      mix::scaleBy(right, gains, n);
    }
    // Measured after the follower and master gain but before the limiter; it becomes next block's
    // follower input.
    const float peak = mix::peakAbs(left, right, n);
    previousPeak_ = peak;
    blockPeak_.store(peak, std::memory_order_relaxed);
    followerShown_.store(follower_.value(), std::memory_order_relaxed);
  }

  // Runs in MIDI-out mode too, where only the accompaniment is in the mix.
  limiter_.processBlock(left, right, n);

  if (channels == 1) {
    for (int i = 0; i < n; ++i) out[i] = 0.5f * (left[i] + right[i]);
    return;
  }
  if (channels == 2) {
    mix::interleave(out, left, right, n);
    return;
  }
  // For more than two channels only the first two of each frame are written.
  for (int i = 0; i < n; ++i) {
    out[static_cast<size_t>(i) * channels] = left[i];
    out[static_cast<size_t>(i) * channels + 1] = right[i];
  }
}

}  // namespace sorvane
