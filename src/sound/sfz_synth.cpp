/*
 * Maps note events onto SFZ regions. On note-on, it cuts the voices that the new note's group
 * turns off, fast-releases earlier voices on the same note, then starts one free voice for each
 * matching region. A first or legato region plays depending on whether other notes are sounding.
 * Each note's velocity is remembered so that note-off can start a release region at that same
 * velocity. A voice receives its region through setRegion before startVoice.
 */
#include "sound/sfz_synth.h"

#include <memory>

namespace sorvane {

SFZSynth::SFZSynth(int voices) {
  for (int i = 0; i < voices; ++i) addVoice(std::make_unique<SFZVoice>());
}

SFZSound* SFZSynth::sfzSound() const {
  // Only sound 0 is used; dynamic_cast yields null when that sound is not an SFZSound.
  return soundCount() > 0 ? dynamic_cast<SFZSound*>(sound(0)) : nullptr;
}

void SFZSynth::applyNoteOn(int channel, int note, float velocity) {
  SFZSound* sound = sfzSound();
  if (!sound) return;
  // Truncates the velocity: 1.0 gives 127, and 0.5 gives 63.
  const int vel = static_cast<int>(velocity * 127.0f);

  // A region in a group cuts the voices of regions that name it in off_by.
  const SoundRegion* r = sound->getRegionFor(note, vel, TriggerKind::attack);
  // Only the first attack region decides the group, and group 0 means no group.
  if (r && r->group != 0) {
    for (int i = voiceCount() - 1; i >= 0; --i) {
      SFZVoice* v = sfzVoice(i);
      if (v->region() && v->region()->offBy == r->group) v->stopNoteForGroup();
    }
  }

  bool othersPlaying = false;
  // Release-trigger voices neither count as playing nor get stopped. A voice on the same note is
  // fast-released unless its region is one-shot.
  for (int i = 0; i < voiceCount(); ++i) {
    SFZVoice* v = sfzVoice(i);
    const SoundRegion* vr = v->region();
    if (!vr || vr->trigger == TriggerKind::release) continue;
    if (v->currentNote != note) othersPlaying = true;
    else if (vr->loopMode != LoopMode::oneShot) v->stopNoteQuick();
  }

  const auto n = static_cast<uint8_t>(note);
  const auto vb = static_cast<uint8_t>(vel);
  for (const SoundRegion& region : sound->regions()) {
    // Uses the same 8-bit range test as SoundRegion::matches, but checks every region, so layered
    // regions each get their own voice.
    if (n < region.lokey || n > region.hikey || vb < region.lovel || vb > region.hivel) continue;
    bool plays = region.trigger == TriggerKind::attack ||
                 (region.trigger == TriggerKind::legato && othersPlaying) ||
                 (region.trigger == TriggerKind::first && !othersPlaying);
    if (!plays) continue;
    // When no voice is free, that region is skipped without a sound.
    auto* v = static_cast<SFZVoice*>(findFreeVoice(sound, stealVoices_));
    if (!v) continue;
    v->setRegion(&region);
    startVoice(v, sound, channel, note, velocity);
  }
  // note & 127 keeps the index inside the 128-entry table.
  noteVelocities_[note & 127] = static_cast<uint8_t>(vel);
}

void SFZSynth::applyNoteOff(int channel, int note, bool allowTailOff) {
  // The base class releases the playing voices first; only then may a release region start.
  Synthesizer::applyNoteOff(channel, note, allowTailOff);
  SFZSound* sound = sfzSound();
  if (!sound) return;
  // This is the velocity of this note's last note-on, or 0 if it has had none.
  int vel = noteVelocities_[note & 127];
  const SoundRegion* r = sound->getRegionFor(note, vel, TriggerKind::release);
  if (!r) return;
  auto* v = static_cast<SFZVoice*>(findFreeVoice(sound, stealVoices_));
  if (!v) return;
  v->setRegion(r);
  startVoice(v, sound, channel, note, static_cast<float>(vel) / 127.0f);
}

}  // namespace sorvane
