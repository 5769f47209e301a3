#include "songs/song_session.h"

#include <algorithm>
#include <cmath>

#include "songs/key_state.h"

namespace sorvane {

int PlayerGesture::keyIndex() const {
  switch (kind) {
    case Kind::Key: return key + 1;
    case Kind::Semitone: return -key;
    case Kind::Rest: return kRestKey;
    default: return kCentreKey;
  }
}

SongSession::SongSession(const Clock& clock, SongSessionHost& host, Exercise& exercise,
                         ExerciseSettings& settings, MidiSong& song)
    : clock_(clock), host_(host), ex_(exercise), set_(settings), song_(song) {
  played_.reserve(kMaxPlayedNotes);
  scratch_.reserve(kMaxPlayedNotes);
}

void SongSession::exerciseLoaded() {
  Lock lk(mutex_);
  playing_ = stopPlay_ = paused_ = firstPass_ = false;
  position_ = -1000;
  progress_ = 0;
  startMillis_ = static_cast<int64_t>(set_.runStartMillis);
  tempo_ = set_.tempoFloat;
  referenceTempo_ = set_.referenceTempo;
  playingTempoBase_ = set_.playingTempoBase;
  setSecondsPerQuarter(tempo_);
  followTempoWithAudio();
  nextTempoChange_ = 0;
  currentLayout_ = 0;
  previousLoop_ = -1000;
  audioStarted_ = ritenuto_ = soloNow_ = freePart_ = unscoredNow_ = false;
  keys_ = ex_.keyState;
  ++keysVersion_;
  guide_ = GuideSnapshot{};
  lastGuided_ = -1;
  guideNote_ = 1000;
  guideChord_ = -1;
  counter_ = progressValue_ = 0;
  memorySpan_ = set_.memorySpan;
  memoryState_ = MemoryState::Correct;
  justNew_ = feedbackPending_ = false;
  feedback_ = MemoryFeedback::None;
  played_.clear();
  resultAvailable_ = false;
  result_ = ScoreResult{};
  timings_.clear();
  switchGuideNote(1000, -1);
  setExpected(-1, -1);
}

void SongSession::setControls(const SessionControls& c) {
  Lock lk(mutex_);
  c_ = c;
}

void SongSession::setSecondsPerQuarter(double tempo) {
  // A tempo of 0 keeps the previous pace: nothing ever divides by it.
  if (tempo > 0) secondsPerQuarter_ = 60.0 / tempo;
}

// ---------------------------------------------------------------- clock pass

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

// ---------------------------------------------------------------- run control

void SongSession::startStop(bool on) {
  Lock lk(mutex_);
  startStopLocked(on);
}

void SongSession::startStopLocked(bool on) {
  const int64_t now = clock_.millis();
  stopPlay_ = on;
  host_.setSongRunning(on);
  ritenuto_ = soloNow_ = freePart_ = false;
  result_.totalScore = 0;
  memoryState_ = MemoryState::Correct;
  setSecondsPerQuarter(tempo_);
  audioStarted_ = false;
  if (mode_ == ExerciseMode::MemoryGame) {
    counter_ = progressValue_;
    lastGuided_ = -1;
    host_.setGazePlaying(false);
    playing_ = on;
    if (on) {
      startMillis_ = now;
      firstPass_ = true;
    } else {
      switchGuideNote(1000, -1);
      host_.setGazePlaying(true);
    }
    return;
  }
  if (mode_ == ExerciseMode::PracticeWithoutRhythm && on) {
    counter_ = progressValue_;
    resultAvailable_ = false;
    lastGuided_ = -1;
    practicePlayed_ = -1;
    if (host_.audioLoaded()) {
      c_.metronomeVolume = 0;
      host_.setMetronomeVolume(0);
      host_.controlChange(1, 115, 127);
      audioStarted_ = true;
      host_.startAudio(false);  // it plays freely: this mode has no clock
    }
    return;
  }
  if (!on) {
    stopRun(true);
    paused_ = false;  // nothing is left to resume
    return;
  }
  host_.controlChange(1, 112, 127);
  host_.muteOff();
  host_.stopAudio();
  host_.rewindAudio();
  followTempoWithAudio();
  songStartSent_ = false;
  played_.clear();
  resultAvailable_ = false;
  allNotesOff();
  startMillis_ = now + static_cast<int64_t>(ex_.countDown * secondsPerQuarter_ * 1000.0);
  resetKeyState();
  lastGuided_ = -1;
  previousLoop_ = -1000;
  firstPass_ = true;
  playing_ = true;
}

void SongSession::resetKeyState() {
  buildKeyState(keys_, ex_.keyState.used.size(), ex_.layouts, ex_.melody, set_.activeAllNotes);
  ++keysVersion_;
}

void SongSession::allNotesOff() { host_.allNotesOff(); }

void SongSession::resetTracks() {
  for (AccompanimentTrack& t : song_.tracks) t.nextEvent = 0;
}

void SongSession::stopRun(bool full) {
  audioStarted_ = false;
  host_.stopAudio();
  if (c_.midiOut) allNotesOff();
  if (full) {
    host_.controlChange(1, 116, 127);
    host_.rewindAudio();
    tempo_ = std::round(playingTempoBase_);
    setSecondsPerQuarter(tempo_);
    followTempoWithAudio();
    nextTempoChange_ = 0;
    allNotesOff();
    resetTracks();
    if (c_.freePlay) return;
  }
  switchGuideNote(1000, -1);
  host_.releaseRunNotes(c_.audioGuide);
  scoreLocked();
  if (full) {
    position_ = -1000;
    progress_ = 0;
  }
  playing_ = false;
}

void SongSession::scoreLocked() {
  if (played_.empty() || !(playing_ || paused_)) {
    resultAvailable_ = false;  // a stop without a score shows none
    return;
  }
  result_ = scoreRun(ex_.melody, played_, position_, secondsPerQuarter_, scratch_, &timings_);
  resultAvailable_ = true;
}

void SongSession::setPaused(bool on) {
  Lock lk(mutex_);
  if (mode_ != ExerciseMode::PlayWithRhythm || on == paused_) return;
  if (on) {
    host_.setGazePlaying(false);
    stopRun(false);
    paused_ = true;
    return;
  }
  paused_ = false;
  freePart_ = false;  // a later pause is the player's own
  resultAvailable_ = false;
  host_.setGazePlaying(true);
  if (!stopPlay_) return;
  playing_ = true;
  if (host_.audioLoaded()) {
    audioStarted_ = true;
    host_.followSongPosition(position_);
    host_.startAudio(true);
  }
}

void SongSession::seek(int milliseconds) {
  Lock lk(mutex_);
  // Without a run there is no position to move (a stopped run sits at -1000).
  if (!stopPlay_ || mode_ != ExerciseMode::PlayWithRhythm) return;
  allNotesOff();
  const double before = position_;
  position_ += milliseconds / 1000.0 / secondsPerQuarter_;
  firstPass_ = false;
  if (position_ < 0) {
    position_ = 0;
    startStopLocked(true);
    return;
  }
  position_ = std::min(position_, static_cast<double>(ex_.songLength));
  if (position_ < before) {
    const auto from = std::remove_if(played_.begin(), played_.end(),
                                     [&](const PlayedNote& p) { return p.position >= position_; });
    if (from != played_.end()) {
      played_.erase(from, played_.end());
      scoreLocked();
    }
  }
  progress_ = ex_.songLength > 0 ? static_cast<float>(position_ / ex_.songLength) : 1.0f;
  if (progress_ > 1) {
    progress_ = 1;
    stopRun(true);
    return;
  }
  for (AccompanimentTrack& t : song_.tracks) {
    if (!host_.bankLoaded(t.instrument) && !c_.midiOut) break;
    int index = 0;
    for (int i = 0; i < static_cast<int>(t.events.size()) && t.events[i].time <= position_; ++i) index = i;
    t.nextEvent = index;
  }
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

ScoreResult SongSession::result() const {
  Lock lk(mutex_);
  return result_;
}

RunTimings SongSession::timings() const {
  Lock lk(mutex_);
  return timings_;
}

}  // namespace sorvane
