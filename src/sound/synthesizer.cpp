/*
 * Queues note, pitch-wheel and controller requests as NoteEvents and applies them to the voices at
 * the start of each render block. The public calls clamp their inputs, push one event each, and
 * count every event the full queue refuses. renderNextBlock drains the queue before rendering, so
 * queued events take effect only at block boundaries. It then renders each busy voice and
 * publishes how many are still busy. A note-on uses the first added sound and the first free
 * voice, and most handlers ignore the channel they are given.
 */
#include "sound/synthesizer.h"

#include <algorithm>

namespace sorvane {

namespace {
// Maps MIDI channels 1 to 16 onto indices 0 to 15, clamping anything else: 0 becomes index 0 and
// 20 becomes index 15.
int channelIndex(int channel) { return std::clamp(channel, 1, 16) - 1; }
}  // namespace

Synthesizer::~Synthesizer() = default;

bool Synthesizer::push(const NoteEvent& e) {
  if (queue_.push(e)) return true;
  // The event is lost here, and only the counter records it, so callers that must not lose a note
  // have to check the return value.
  dropped_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

bool Synthesizer::noteOn(int channel, int note, float velocity) {
  if (note < 0 || note > 127) return false;
  NoteEvent e;
  e.kind = NoteEvent::Kind::noteOn;
  e.channel = static_cast<uint8_t>(channelIndex(channel) + 1);
  e.note = static_cast<uint8_t>(note);
  // Clamps velocity to the range 0 to 1, so -0.5 becomes 0 and 1.3 becomes 1.
  e.velocity = velocity >= 0.0f ? std::min(velocity, 1.0f) : 0.0f;  // NaN too
  return push(e);
}

bool Synthesizer::noteOff(int channel, int note, bool allowTailOff) {
  if (note < 0 || note > 127) return false;
  NoteEvent e;
  e.kind = NoteEvent::Kind::noteOff;
  e.channel = static_cast<uint8_t>(channelIndex(channel) + 1);
  e.note = static_cast<uint8_t>(note);
  e.allowTailOff = allowTailOff;
  return push(e);
}

bool Synthesizer::allNotesOff(int channel, bool allowTailOff) {
  NoteEvent e;
  e.kind = NoteEvent::Kind::allNotesOff;
  e.channel = static_cast<uint8_t>(channelIndex(channel) + 1);
  e.allowTailOff = allowTailOff;
  return push(e);
}

bool Synthesizer::pitchWheel(int channel, int value) {
  NoteEvent e;
  e.kind = NoteEvent::Kind::pitchWheel;
  e.channel = static_cast<uint8_t>(channelIndex(channel) + 1);
  e.value = std::clamp(value, 0, 16383);
  return push(e);
}

bool Synthesizer::controller(int channel, int number, int value) {
  NoteEvent e;
  e.kind = NoteEvent::Kind::controller;
  e.channel = static_cast<uint8_t>(channelIndex(channel) + 1);
  e.note = static_cast<uint8_t>(std::clamp(number, 0, 127));
  e.value = value;
  return push(e);
}

void Synthesizer::processEvents() noexcept {
  NoteEvent e;
  // Events are applied in the order they were queued, so a note-off queued before its note-on is
  // applied first and leaves the later note sounding.
  while (queue_.pop(e)) {
    switch (e.kind) {
      case NoteEvent::Kind::noteOn: applyNoteOn(e.channel, e.note, e.velocity); break;
      case NoteEvent::Kind::noteOff: applyNoteOff(e.channel, e.note, e.allowTailOff); break;
      case NoteEvent::Kind::allNotesOff: applyAllNotesOff(e.channel, e.allowTailOff); break;
      case NoteEvent::Kind::pitchWheel: applyPitchWheel(e.channel, e.value); break;
      case NoteEvent::Kind::controller: applyController(e.channel, e.note, e.value); break;
    }
  }
}

void Synthesizer::renderNextBlock(SampleBuffer& out, int start, int count) noexcept {
  processEvents();
  int active = 0;
  for (auto& v : voices_) {
    if (v->isFree()) continue;
    // A count of zero or less skips rendering, but busy voices are still counted.
    if (count > 0) v->renderNextBlock(out, start, count);
    // Voices are counted after rendering, so a voice whose tail ends within this block is not
    // counted.
    if (!v->isFree()) ++active;
  }
  activeVoices_.store(active, std::memory_order_relaxed);
}

void Synthesizer::setCurrentPlaybackSampleRate(double rate) {
  sampleRate_ = rate;
  for (auto& v : voices_) v->setSampleRate(rate);
}

void Synthesizer::addSound(std::unique_ptr<SynthesizerSound> sound) {
  sounds_.push_back(std::move(sound));
}

void Synthesizer::addVoice(std::unique_ptr<SynthesizerVoice> voice) {
  voice->setSampleRate(sampleRate_);
  voices_.push_back(std::move(voice));
}

void Synthesizer::applyNoteOn(int channel, int note, float velocity) {
  SynthesizerSound* sound = sounds_.empty() ? nullptr : sounds_.front().get();
  if (!sound) return;
  SynthesizerVoice* v = findFreeVoice(sound, stealVoices_);
  if (v) startVoice(v, sound, channel, note, velocity);
}

void Synthesizer::applyNoteOff(int, int note, bool allowTailOff) {
  // Stops every voice sounding this note on any channel, including repeated starts of the same
  // note.
  for (auto it = voices_.rbegin(); it != voices_.rend(); ++it) {
    SynthesizerVoice* v = it->get();
    if (v->currentNote == note && v->currentSound) {
      v->keyDown = false;
      v->stopNote(allowTailOff);
    }
  }
}

void Synthesizer::applyAllNotesOff(int, bool allowTailOff) {
  for (auto& v : voices_) v->stopNote(allowTailOff);
}

void Synthesizer::applyPitchWheel(int, int value) {
  for (auto& v : voices_) v->pitchWheelMoved(value);
}

void Synthesizer::applyController(int, int number, int value) {
  value = std::clamp(value, 0, 127);
  if (number == 11) {
    // Expression replaces the velocity and pan gains of the sounding notes.
    float g = static_cast<float>(value) / 127.0f;
    // Sets the target gains of every voice, free ones included, before the voices see the
    // controller.
    for (auto& v : voices_) v->targetGainLeft = v->targetGainRight = g;
  }
  for (auto& v : voices_) v->controllerMoved(number, value);
}

// Returns the first free voice in the order voices were added, or null when all are busy;
// applyNoteOn then drops the note.
SynthesizerVoice* Synthesizer::findFreeVoice(SynthesizerSound*, bool) const {
  for (auto& v : voices_) {
    if (v->isFree()) return v.get();
  }
  return nullptr;
}

void Synthesizer::startVoice(SynthesizerVoice* voice, SynthesizerSound* sound, int channel,
                             int note, float velocity) {
  if (voice->currentSound) voice->stopNote(false);
  // Caps velocity at 0.98, so a velocity of 1.0 starts the note at 0.98.
  velocity = std::min(velocity, 0.98f);
  // The voice is marked busy before it starts so that a voice which finds
  // nothing to play frees itself for good instead of staying taken.
  voice->currentNote = note;
  // Increments before storing, so each started note gets a larger stamp than any earlier one.
  voice->noteOnTime = ++noteOnCounter_;
  voice->currentSound = sound;
  voice->keyDown = true;
  voice->startNote(note, velocity, sound, lastPitchWheel_[channelIndex(channel)]);
  // A voice that freed itself inside startNote must not stay marked as held.
  if (voice->isFree()) voice->keyDown = false;
}

}  // namespace sorvane
