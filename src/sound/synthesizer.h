#pragma once
// Synthesizer, SynthesizerSound, SynthesizerVoice: the polyphonic sampler
// framework under SFZSynth / SFZSound / SFZVoice.
//
// Threads and hand-over:
//  - Building (addSound, addVoice, setCurrentPlaybackSampleRate, loading the
//    sound) happens on one thread before the synthesizer is published to the
//    audio thread.
//  - noteOn / noteOff / allNotesOff / pitchWheel / controller may be called
//    from any thread at any time [any]: they only push a small event into a
//    lock-free bounded queue (dropped, returning false, when 1,024 events are
//    already waiting). Events are applied in order, on the rendering thread,
//    at the start of the next renderNextBlock (or processEvents).
//  - renderNextBlock is called by one thread at a time (the audio callback,
//    or the offline renderer). It is noexcept and allocates nothing.
//  - Destroying: the owner must make sure no thread is inside
//    renderNextBlock, and none will enter it again, before deleting: take the
//    synthesizer out of what the callback renders (clear the readiness flag or
//    swap the pointer), then wait until the callback has left its render
//    section (CallbackGate in callback_gate.h does exactly this), then delete on
//    the non-audio thread. The destructor itself does not wait.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/note_event_queue.h"
#include "sound/sample_buffer.h"

namespace sorvane {

class SynthesizerSound {
 public:
  virtual ~SynthesizerSound() = default;
};

class SynthesizerVoice {
 public:
  virtual ~SynthesizerVoice() = default;

  // All called on the rendering thread.
  virtual void startNote(int note, float velocity, SynthesizerSound* sound, int pitchWheel) = 0;
  virtual void stopNote(bool allowTailOff) = 0;
  virtual void pitchWheelMoved(int value) = 0;
  virtual void controllerMoved(int controller, int value) = 0;
  virtual void renderNextBlock(SampleBuffer& out, int start, int count) noexcept = 0;

  bool isFree() const { return currentNote == -1; }
  void setSampleRate(double rate) { sampleRate = rate; }

  double sampleRate = 44100.0;
  float targetGainLeft = 1.0f;
  float targetGainRight = 1.0f;
  float currentGainLeft = 1.0f;
  float currentGainRight = 1.0f;
  int32_t currentNote = -1;
  int32_t noteOnTime = 0;
  SynthesizerSound* currentSound = nullptr;
  bool keyDown = false;
};

class Synthesizer {
 public:
  Synthesizer() = default;
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;
  virtual ~Synthesizer();

  // Queue a note event.  [any]  velocity 0..1; channel 1..16.
  bool noteOn(int channel, int note, float velocity);
  bool noteOff(int channel, int note, bool allowTailOff);
  bool allNotesOff(int channel, bool allowTailOff);
  bool pitchWheel(int channel, int value);
  bool controller(int channel, int number, int value);

  // Applies the waiting events, then adds every voice's output into
  // `count` frames of `out` from `start` (the block is not cleared).
  // [audio]
  void renderNextBlock(SampleBuffer& out, int start, int count) noexcept;
  // Applies the waiting events without rendering.  [audio]
  void processEvents() noexcept;

  // Build-time only (before the synthesizer is rendered).
  void setCurrentPlaybackSampleRate(double rate);
  void addSound(std::unique_ptr<SynthesizerSound> sound);
  void addVoice(std::unique_ptr<SynthesizerVoice> voice);

  double sampleRate() const { return sampleRate_; }
  int voiceCount() const { return static_cast<int>(voices_.size()); }
  SynthesizerVoice* voice(int i) const { return voices_[static_cast<size_t>(i)].get(); }
  SynthesizerSound* sound(int i) const { return sounds_[static_cast<size_t>(i)].get(); }
  int soundCount() const { return static_cast<int>(sounds_.size()); }
  // Voices sounding after the last render.  [any]
  int activeVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
  // Note events dropped because the queue was full.  [any]
  uint32_t droppedEvents() const { return dropped_.load(std::memory_order_relaxed); }

 protected:
  // Applied on the rendering thread, in queue order.
  virtual void applyNoteOn(int channel, int note, float velocity);
  virtual void applyNoteOff(int channel, int note, bool allowTailOff);
  virtual void applyAllNotesOff(int channel, bool allowTailOff);
  virtual void applyPitchWheel(int channel, int value);
  virtual void applyController(int channel, int number, int value);
  // First free voice, or null (voices are never stolen).
  virtual SynthesizerVoice* findFreeVoice(SynthesizerSound* sound, bool steal) const;

  void startVoice(SynthesizerVoice* voice, SynthesizerSound* sound, int channel, int note,
                  float velocity);

  std::vector<std::unique_ptr<SynthesizerVoice>> voices_;
  std::vector<std::unique_ptr<SynthesizerSound>> sounds_;
  int32_t lastPitchWheel_[16] = {8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
                                 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192};
  bool stealVoices_ = false;
  int32_t noteOnCounter_ = 0;

 private:
  bool push(const NoteEvent& e);
  double sampleRate_ = 44100.0;
  NoteEventQueue queue_;
  std::atomic<int> activeVoices_{0};
  std::atomic<uint32_t> dropped_{0};
};

}  // namespace sorvane
