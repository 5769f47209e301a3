/*
 * Routes notes. noteOn fits non-guide notes into the user range by octaves (unless in MIDI OUT
 * mode), applies the practice filters in dropped(), hands player notes to the recorder, then sends
 * them to the MIDI port or to a synthesizer slot. Guide notes are shifted by an octave offset that
 * keeps the layout inside the guide range. noteOffChecked repeats the fitting but skips the
 * filters. Every sent event goes to the observer. All sends choose between port and slots from
 * routing_.midiOut read at call time.
 */
#include "midi/note_output.h"

#include <algorithm>
#include <cstdio>

#include "platform/midi_ports.h"

namespace sorvane {

NoteOutput::NoteOutput(const Clock& clock, NoteRouting& routing) : clock_(clock), routing_(routing) {}

int NoteOutput::fitIntoRange(int note, int lo, int hi) {
  // For note 30 and lo 55, (24 / 12) * 12 + 12 adds 36 to give 66. For note 80 and hi 72, 12 is
  // subtracted to give 68.
  if (note < lo) note += ((lo - note - 1) / 12) * 12 + 12;
  if (note > hi) note -= ((note - hi - 1) / 12) * 12 + 12;
  return note;
}

void NoteOutput::trace(const char* text) const {
  if (debugLog_) debugLog_(text);
}

bool NoteOutput::dropped(int note, NoteSource source) const {
  const NoteRouting& r = routing_;
  const bool playFree = r.playFree.load();
  const bool memoryGame = r.practiceMode.load() == ExerciseMode::MemoryGame;
  // While a scored song runs, outside free play and the memory game, "Silence Errors" drops any
  // note that matches neither expected note.
  if (r.silenceErrors.load() && !playFree && !memoryGame && r.songRunning.load() && note != r.expectedNote0.load() &&
      note != r.expectedNote1.load()) {
    return true;
  }
  if (playFree && r.muted.load()) return true;
  // While the memory game runs, only guide notes get through.
  if (source != NoteSource::Guide && memoryGame && !playFree && r.songRunning.load()) return true;
  return false;
}

void NoteOutput::fitGuideOffset() {
  const int low = routing_.guideLayoutLow.load(), high = routing_.guideLayoutHigh.load();
  const int lo = routing_.guideLow.load(), hi = routing_.guideHigh.load();
  int offset = guideOffset_.load();
  // Bounded: an instrument narrower than the layout would otherwise swing forever.
  for (int i = 0; i < 16 && low + offset < lo; ++i) offset += 12;
  for (int i = 0; i < 16 && high + offset > hi; ++i) offset -= 12;
  guideOffset_.store(offset);
}

void NoteOutput::noteOn(int instrument, int note, int velocity, NoteSource source) {
  const bool midiOut = routing_.midiOut.load();
  if (source != NoteSource::Guide && !midiOut) {
    note = fitIntoRange(note, routing_.userLow.load(), routing_.userHigh.load());
  }
  // Filtering happens after fitting, so the expected notes are compared with the fitted number.
  if (dropped(note, source)) return;
  velocity = std::clamp(velocity, 0, 127);
  if (source == NoteSource::Player) lastUserNote_.store(clock_.millis());
  char line[96];
  std::snprintf(line, sizeof line, "noteOn. MidiCh %d. MidiNote: %d. Velocity: %d\n", instrument + 1, note, velocity);
  trace(line);
  if (source == NoteSource::Player) {
    if (PlayedNoteRecorder* rec = recorder_.load()) rec->userNoteOn(note, velocity);
  }
  if (midiOut) {
    if (note < 0 || note > 127) return trace("midiNote on out of range\n");
    // With stepper 10 the velocity is unchanged. Stepper 15 turns 100 into 150, which is capped at
    // 127. The slot path uses the unscaled velocity.
    const int v = std::min(127, static_cast<int>(routing_.userStepper.load() / 10.0 * velocity));
    if (midi_) midi_->sendNoteOn(midiChannel(instrument), note, v);
    observe(true, instrument, note, v, source);
    return;
  }
  SynthTarget* synth = main_.load();
  if (source == NoteSource::Guide) {
    // The offset is refitted on each guide note-on. A note-off adds whatever offset is current at
    // that moment.
    fitGuideOffset();
    note += guideOffset_.load();
    synth = guide_.load();
  }
  // The sampler's note tables hold 128 notes; anything else is ignored like a bad note-off.
  if (note < 0 || note > 127) return trace("midiNote on out of range\n");
  // Slots always get channel 1 and a velocity of 0..1.
  if (synth) synth->noteOn(1, note, velocity / 127.0f);
  observe(true, instrument, note, velocity, source);
}

bool NoteOutput::noteOffChecked(int instrument, int note, NoteSource source) {
  const bool midiOut = routing_.midiOut.load();
  if (source != NoteSource::Guide && !midiOut) {
    note = fitIntoRange(note, routing_.userLow.load(), routing_.userHigh.load());
  }
  // For guide notes this checks the unshifted number; the shifted one is checked again before
  // sending.
  if (note < 0 || note > 127) {
    trace("midiNote off out of range\n");
    return false;
  }
  if (source == NoteSource::Player) {
    lastUserNote_.store(clock_.millis());
    if (PlayedNoteRecorder* rec = recorder_.load()) rec->userNoteOff(note);
  }
  if (midiOut) {
    if (midi_) midi_->sendNoteOff(midiChannel(instrument), note, 0);
    observe(false, instrument, note, 0, source);
    return true;
  }
  if (source == NoteSource::Guide) {
    const int n = note + guideOffset_.load();
    if (SynthTarget* g = guide_.load(); g && n >= 0 && n <= 127) g->noteOff(1, n, true);
    // The observer gets the shifted note even when it was out of range and not sent.
    observe(false, instrument, n, 0, source);
    return true;
  }
  if (SynthTarget* m = main_.load()) m->noteOff(1, note, true);
  observe(false, instrument, note, 0, source);
  return true;
}

void NoteOutput::sendVibrato(int instrument, int value) {
  if (routing_.midiOut.load()) {
    if (midi_) midi_->sendControlChange(midiChannel(instrument), routing_.vibratoController.load(), value);
  } else if (SynthTarget* m = main_.load()) {
    m->controller(1, 1, value);
  }
}

void NoteOutput::sendDistanceVolume(int instrument, int value) {
  value = std::clamp(value, 0, 127);
  if (routing_.midiOut.load()) {
    if (!midi_) return;
    // Each selected control gets the same value; an aftertouch entry sends channel pressure.
    for (const DistanceControl& c : distance_) {
      if (c.aftertouch) {
        midi_->sendAftertouch(midiChannel(instrument), value);
      } else {
        midi_->sendControlChange(midiChannel(instrument), c.controller, value);
      }
    }
  } else if (SynthTarget* m = main_.load()) {
    // Controller 11 goes on the instrument's channel, not channel 1 as for vibrato.
    m->controller(midiChannel(instrument), 11, value);
  }
}

void NoteOutput::allNotesOff() {
  if (routing_.midiOut.load()) {
    if (!midi_) return;
    auto silence = [this](int channel) {
      // Sends 128 note-offs per channel. A channel used in several roles is silenced more than
      // once.
      for (int n = 0; n < 128; ++n) midi_->sendNoteOff(channel, n, 0);
    };
    silence(midiChannel(routing_.userInstrument.load()));
    // In free play only the user's channel is silenced.
    if (routing_.playFree.load()) return;
    silence(midiChannel(routing_.guideInstrument.load()));
    for (int index : trackInstruments_) silence(midiChannel(index));
    for (int ch = 1; ch <= 16; ++ch) {
      if (ch - 1 < static_cast<int>(usedBySong_.size()) && usedBySong_[ch - 1]) silence(ch);
    }
    return;
  }
  if (SynthTarget* m = main_.load()) m->allNotesOff(1, true);
  if (SynthTarget* g = guide_.load()) g->allNotesOff(1, true);
  for (SynthTarget* t : tracks_) {
    if (t) t->allNotesOff(1, true);
  }
}

void NoteOutput::switchMidiOut(bool on, const std::function<void()>& releaseSynths,
                               const std::function<void()>& reloadInstruments) {
  // Does nothing when the mode is unchanged.
  if (on == routing_.midiOut.load()) return;
  if (on) {
    if (SynthTarget* m = main_.load()) m->allNotesOff(1, true);
    distance_.erase(std::remove_if(distance_.begin(), distance_.end(),
                                   [](const DistanceControl& c) { return c.aftertouch; }),
                    distance_.end());
    // The slots are cleared before releaseSynths runs, so later notes find null slots and skip
    // them.
    main_.store(nullptr);
    guide_.store(nullptr);
    tracks_.clear();
    routing_.midiOut.store(true);
    if (releaseSynths) releaseSynths();
    return;
  }
  // The flag is still set here, so allNotesOff takes the port path.
  allNotesOff();  // still in MIDI OUT mode: silences the port
  routing_.midiOut.store(false);
  if (reloadInstruments) reloadInstruments();
}

void NoteOutput::sendSongStop() {
  // Skipped when no port is bound.
  if (midi_) midi_->sendControlChange(1, 116, 127);
}

}  // namespace sorvane
