// SongSession's playback clock, run by MyThread's pass: the position in
// quarters, ritenuto, and the accompaniment, tempo map, metronome and layout
// changes it crosses; and the tempo the clock and the recording follow.

#include "songs/song_session.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sorvane {

void SongSession::clockPass() {
  Lock lk(mutex_, std::try_to_lock);
  if (!lk.owns_lock()) return;
  const int64_t now = clock_.millis();
  if (playing_ && !paused_) {
    const double old = position_;
    const bool first = firstPass_;
    if (first) {
      ritenutoTempo_ = tempo_;
      position_ = static_cast<double>(now - startMillis_) / secondsPerQuarter_ / 1000.0;
      firstPass_ = false;
    } else if (tempo_ > 0) {
      position_ += static_cast<double>(now - lastTick_) / secondsPerQuarter_ / 1000.0;
    }
    if (mode_ == ExerciseMode::PlayWithRhythm) lyricFlags();
    // On the first pass the old position is that of the stopped run: no quarter was crossed.
    if (ritenuto_ && !first && position_ - std::trunc(old) > 1.0) {
      ritenutoTempo_ *= 0.9f;
      setSecondsPerQuarter(ritenutoTempo_);
    }
    progress_ = ex_.songLength > 0 ? static_cast<float>(std::min(position_ / ex_.songLength, 1.0)) : 0.0f;
    if (host_.audioLoaded() && audioStarted_) host_.followSongPosition(position_);
    if (mode_ != ExerciseMode::MemoryGame && (!pastEnd() || (host_.audioLoaded() && audioStarted_))) step();
  }
  lastTick_ = now;
}

bool SongSession::pastEnd() const {
  if (ex_.melody.empty()) return false;
  const ExerciseNote& last = ex_.melody.back();
  if (position_ <= last.start + last.duration) return false;
  return !song_.accompanimentPresent || position_ > song_.length;
}

// Solo and ritenuto follow the lyric line the position lies in.
void SongSession::lyricFlags() {
  bool solo = false, ritenuto = false;
  for (const LyricLine& l : ex_.lyrics) {
    if (position_ < l.start || position_ >= l.end) continue;
    solo = l.text == "_solo";
    ritenuto = l.text == "_ritenuto";
  }
  soloNow_ = solo;
  ritenuto_ = ritenuto;
}

void SongSession::step() {
  const float len = ex_.metronomeLength;
  float loop = static_cast<float>(position_);
  if (len > 0) loop = static_cast<float>(position_ - static_cast<int>(position_ / len) * static_cast<double>(len));
  const bool rhythm = mode_ == ExerciseMode::PlayWithRhythm && playing_;
  if (!host_.audioLoaded() && rhythm) accompanimentStep();
  if (rhythm) tempoMapStep();
  if (c_.metronomeVolume > 0 && !ex_.metronome.empty()) metronomeStep(loop);
  layoutStep(loop);
  previousLoop_ = loop;
}

void SongSession::accompanimentStep() {
  for (AccompanimentTrack& t : song_.tracks) {
    const bool drums = t.name == "Drumset";
    const int shift = drums ? 0 : c_.transpose % 12;
    const int slot = c_.midiOut && t.instrument > 15 ? 13 : t.instrument;
    const bool bank = !c_.midiOut && host_.bankLoaded(t.instrument);
    while (t.nextEvent < static_cast<int>(t.events.size()) && position_ >= t.events[t.nextEvent].time) {
      const SongNoteEvent& e = t.events[t.nextEvent];
      const int note = e.note + shift;
      if (e.on) {
        const int volume = drums ? c_.metronomeVolume : c_.accompanimentVolume;
        if (bank) host_.bankNoteOn(t.instrument, note, volume * 0.1f);
        else if (c_.accompanimentVolume != 0) host_.midiNoteOn(slot + 1, note, c_.accompanimentVolume * 12);
      } else {
        if (bank) host_.bankNoteOff(t.instrument, note);
        else if (c_.accompanimentVolume != 0) host_.midiNoteOff(slot + 1, note);
      }
      ++t.nextEvent;
    }
  }
}

void SongSession::tempoMapStep() {
  const std::vector<TempoChange>& map = song_.tempoMap;
  while (nextTempoChange_ < map.size() && position_ >= map[nextTempoChange_].position) {
    if (referenceTempo_ > 0) {
      tempo_ = map[nextTempoChange_].bpm / referenceTempo_ * playingTempoBase_;
      setSecondsPerQuarter(tempo_);
    }
    ++nextTempoChange_;
  }
}

void SongSession::metronomeStep(float loop) {
  const bool midi = c_.midiOut || c_.metronomeToMidi;
  for (const MetronomeNote& m : ex_.metronome) {
    if (crossed(loop, m.start)) {
      if (midi) {
        host_.midiNoteOn(m.instrument + 1, m.note, static_cast<int>(c_.metronomeVolume * m.velocity * 0.1f));
      } else if (host_.bankLoaded(m.instrument)) {
        host_.bankNoteOn(m.instrument, m.note, m.velocity / 127.0f * c_.metronomeVolume * 0.1f);
      }
    } else if (crossed(loop, m.end)) {
      if (midi) host_.midiNoteOff(m.instrument + 1, m.note);
      else if (host_.bankLoaded(m.instrument)) host_.bankNoteOff(m.instrument, m.note);
    }
  }
}

void SongSession::layoutStep(float loop) {
  const int count = static_cast<int>(ex_.layouts.size());
  if (count < 2) return;
  const int candidate = (currentLayout_ + 1) % count;
  if (!crossed(loop, ex_.layouts[static_cast<size_t>(candidate)].start)) return;
  currentLayout_ = candidate;
  host_.setCurrentLayout(candidate);
}

void SongSession::setSecondsPerQuarter(double tempo) {
  // A tempo of 0 keeps the previous pace: nothing ever divides by it.
  if (tempo > 0) secondsPerQuarter_ = 60.0 / tempo;
}

void SongSession::setTempo(float bpm) {
  Lock lk(mutex_);
  tempo_ = std::max(bpm, 0.0f);
  setSecondsPerQuarter(tempo_);
  if (tempo_ <= 0) return;
  playingTempoBase_ = tempo_;
  followTempoWithAudio();
}

// The recording was made at the reference tempo: it is stretched to the
// tempo the run plays at (adaptMidiTempo or the player's Tempo), so the clock
// never has to pull it along.
void SongSession::followTempoWithAudio() {
  if (referenceTempo_ > 0 && tempo_ > 0) host_.setAudioTempoRatio(tempo_ / referenceTempo_);
}

}  // namespace sorvane
