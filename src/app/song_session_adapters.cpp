/*
 * Connects the song session to the program's devices. EngineSessionHost turns session requests
 * into engine bank-slot notes, MIDI port messages, guide notes through NoteOutput, and
 * Accompaniment audio control. It also writes the expected notes and song-running state into the
 * shared NoteRouting atomics, and each note it sends is reported to NoteOutput. setSongTiming
 * stores the song end that startAudio and stopAudio pass on, so it belongs before startAudio.
 * SessionRecorder turns the player's own note on and off into session gestures.
 */
#include "app/song_session_adapters.h"

#include <algorithm>
#include <cmath>

#include "platform/midi_ports.h"

namespace sorvane {

EngineSessionHost::EngineSessionHost(AudioEngine& engine, NoteOutput& notes, NoteRouting& routing,
                                     MidiOutput* midi, SessionCallbacks callbacks)
    : engine_(engine), notes_(notes), routing_(routing), midi_(midi), cb_(std::move(callbacks)) {}

// True only for an index inside the engine's track range whose slot has a synthesizer.
bool EngineSessionHost::bankLoaded(int instrument) const {
  return instrument >= 0 && instrument < AudioEngine::kTracks &&
         engine_.synth(AudioEngine::trackSlot(instrument)) != nullptr;
}

// The bank synthesizers always receive MIDI channel 1; the report names the
// instrument's own channel. A velocity of 0 (a level at 0) is silence.
void EngineSessionHost::bankNoteOn(int instrument, int note, float velocity) {
  // Clamped and rounded only to decide silence and what to report: 0.003 gives 0.38 and is
  // dropped, while 0.5 reports 64. The engine receives the original float.
  const int v = static_cast<int>(std::lround(std::clamp(velocity, 0.0f, 1.0f) * 127.0f));
  if (!validNote(note) || !bankLoaded(instrument) || v == 0) return;
  engine_.noteOn(AudioEngine::trackSlot(instrument), 1, note, velocity);
  notes_.reportSent(true, NoteOutput::midiChannel(instrument), note, v, NoteSource::Song);
}

void EngineSessionHost::bankNoteOff(int instrument, int note) {
  if (!validNote(note) || !bankLoaded(instrument)) return;
  engine_.noteOff(AudioEngine::trackSlot(instrument), 1, note, true);
  notes_.reportSent(false, NoteOutput::midiChannel(instrument), note, 0, NoteSource::Song);
}

void EngineSessionHost::midiNoteOn(int channel, int note, int velocity) {
  // Velocities of 0 or less are dropped, and those above 127 are capped at 127.
  if (!midi_ || !validNote(note) || velocity <= 0) return;
  velocity = std::min(velocity, 127);
  midi_->sendNoteOn(channel, note, velocity);
  notes_.reportSent(true, channel, note, velocity, NoteSource::Song);
}

void EngineSessionHost::midiNoteOff(int channel, int note) {
  if (!midi_ || !validNote(note)) return;
  midi_->sendNoteOff(channel, note, 0);
  notes_.reportSent(false, channel, note, 0, NoteSource::Song);
}

void EngineSessionHost::controlChange(int channel, int number, int value) {
  if (midi_) midi_->sendControlChange(channel, number, value);
}

void EngineSessionHost::guideNoteOn(int note) {
  if (guideVelocity_.load() <= 0) return;  // Help at 0: the guide is silent
  notes_.noteOn(routing_.guideInstrument.load(), note, guideVelocity_.load(), NoteSource::Guide);
}

void EngineSessionHost::guideNoteOff(int note) {
  notes_.noteOff(routing_.guideInstrument.load(), note, NoteSource::Guide);
}

void EngineSessionHost::releasePlayerNotes() {
  // With MIDI OUT on, a note-off goes to every one of the 128 notes on the player's channel, not
  // only those held.
  engine_.allNotesOff(AudioEngine::kMainSlot, 1, true);
  if (routing_.midiOut.load() && midi_) {
    const int channel = NoteOutput::midiChannel(routing_.userInstrument.load());
    for (int n = 0; n < 128; ++n) midi_->sendNoteOff(channel, n, 0);
  }
}

void EngineSessionHost::releaseRunNotes(bool guideToo) {
  releasePlayerNotes();
  // Bank tracks are always cleared; the guide slot only on request.
  if (guideToo) engine_.allNotesOff(AudioEngine::kGuideSlot, 1, true);
  for (int i = 0; i < AudioEngine::kTracks; ++i) engine_.allNotesOff(AudioEngine::trackSlot(i), 1, true);
}

void EngineSessionHost::setExpectedNotes(int first, int second) {
  routing_.expectedNote0.store(first);
  routing_.expectedNote1.store(second);
}

void EngineSessionHost::setSongRunning(bool on) {
  routing_.songRunning.store(on);
  engine_.setSongRunning(on);
}

void EngineSessionHost::muteOff() {
  routing_.muted.store(false);
  call(cb_.muteOff);
}

void EngineSessionHost::setSongTiming(const ExerciseSettings& settings, double songLength) {
  engine_.accompaniment().setQuarterTimes(settings.beatTimes);
  engine_.accompaniment().setOffsetMs(settings.audioOffsetMs);
  // Kept atomically because startAudio and stopAudio read it for the clock correction.
  songEnd_.store(songLength);
}

void EngineSessionHost::startAudio(bool followClock) {
  engine_.accompaniment().setClockCorrection(followClock, songEnd_.load());
  engine_.accompaniment().setFeeding(true);
}

void EngineSessionHost::stopAudio() {
  // Feeding stops before the clock correction is turned off, the reverse of startAudio.
  engine_.accompaniment().setFeeding(false);
  engine_.accompaniment().setClockCorrection(false, songEnd_.load());
}

void SessionRecorder::userNoteOn(int, int) {
  PlayerGesture g;
  // Band and Released have no gesture of their own and are recorded as Other.
  switch (selector_.noteState.load()) {
    case NoteState::Centre: g.kind = PlayerGesture::Kind::Centre; break;
    case NoteState::Key: g.kind = PlayerGesture::Kind::Key; break;
    case NoteState::Semitone: g.kind = PlayerGesture::Kind::Semitone; break;
    case NoteState::Band:
    case NoteState::Released: g.kind = PlayerGesture::Kind::Other; break;
  }
  g.key = selector_.currentKey.load();
  session_.playerGesture(g);
}

void SessionRecorder::userNoteOff(int) {
  const LayoutGeometry& geo = layout_.geometry();
  const Point p = selector_.effectivePoint();
  // Distance of the gaze point from the window centre. In a 1366x768 window the centre is
  // (683,384), and a point at (683,0) lies 384 away. It is a rest only if that exceeds
  // outerRadius; a release inside the ring records nothing.
  const float d = std::hypot(p.x - geo.width / 2, p.y - geo.height / 2);
  if (d > geo.outerRadius) session_.playerGesture(PlayerGesture{PlayerGesture::Kind::Rest, 0});
}

}  // namespace sorvane
