// SongSession's run control: Stop/Play, Pause and seeking, the end of a run
// with its score, and the guidance of playing with rhythm (the guide point,
// phrases and free parts).

#include "songs/song_session.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "songs/key_state.h"

namespace sorvane {

void SongSession::startStop(bool on) {
  Lock lk(mutex_);
  startStopLocked(on);
}

// Every start or stop first clears the ritenuto, solo and free-part flags, the score and the
// memory state, and reapplies the tempo. Only after that does it branch by mode.
void SongSession::startStopLocked(bool on) {
  const int64_t now = clock_.millis();
  stopPlay_ = on;
  host_.setSongRunning(on);
  ritenuto_ = soloNow_ = freePart_ = false;
  result_.totalScore = 0;
  memoryState_ = MemoryState::Correct;
  setSecondsPerQuarter(tempo_);
  audioStarted_ = false;
  // The memory game restarts from the progress value. Stopping it silences the guide note and
  // gives gaze playing back.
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
  // A practice start counts from the progress value with no entry shown as played. Loaded audio
  // starts with the metronome muted.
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
  // Any stop outside the memory game ends the run fully.
  if (!on) {
    stopRun(true);
    paused_ = false;  // nothing is left to resume
    return;
  }
  // A rhythm start rewinds the audio, drops earlier played notes and puts the start the count-down
  // ahead. For example, 4 quarters at 0.5 s each gives now + 2000 ms.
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
  // keysVersion_ is bumped on each rebuild, so a snapshot's keysVersion changes with the keys.
  buildKeyState(keys_, ex_.keyState.used.size(), ex_.layouts, ex_.melody, set_.activeAllNotes);
  ++keysVersion_;
}

void SongSession::allNotesOff() { host_.allNotesOff(); }

void SongSession::resetTracks() {
  for (AccompanimentTrack& t : song_.tracks) t.nextEvent = 0;
}

// stopRun(false) serves as the pause: audio and notes stop and a score is taken, but position and
// tempo are kept. A full stop also restores the rounded base tempo, rewinds audio and tracks, and
// resets the position. In free play a full stop returns before scoring and guide changes.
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
  // Scoring must come before playing_ is cleared, because scoreLocked scores only while playing_
  // or paused_ is set.
  scoreLocked();
  if (full) {
    position_ = -1000;
    progress_ = 0;
  }
  playing_ = false;
}

void SongSession::scoreLocked() {
  // An empty played list, or a session neither playing nor paused, yields no result.
  if (played_.empty() || !(playing_ || paused_)) {
    resultAvailable_ = false;  // a stop without a score shows none
    return;
  }
  result_ = scoreRun(ex_.melody, played_, position_, secondsPerQuarter_, scratch_, &timings_);
  resultAvailable_ = true;
}

void SongSession::setPaused(bool on) {
  Lock lk(mutex_);
  // Pausing applies only in rhythm mode, and only on a real change.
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
  // Resuming without a run only clears the pause. With a run, audio restarts from position_ in the
  // clocked mode (true), unlike the practice start (false).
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
  // Milliseconds become quarters: +2000 ms at 0.5 s per quarter moves 4 quarters.
  position_ += milliseconds / 1000.0 / secondsPerQuarter_;
  firstPass_ = false;
  // Seeking before the start restarts the run from its count-down.
  if (position_ < 0) {
    position_ = 0;
    startStopLocked(true);
    return;
  }
  position_ = std::min(position_, static_cast<double>(ex_.songLength));
  // A backward seek forgets the notes played at or after the new position. It rescores only if any
  // were removed.
  if (position_ < before) {
    const auto from = std::remove_if(played_.begin(), played_.end(),
                                     [&](const PlayedNote& p) { return p.position >= position_; });
    if (from != played_.end()) {
      played_.erase(from, played_.end());
      scoreLocked();
    }
  }
  // A song length of 0 reports progress 1.
  progress_ = ex_.songLength > 0 ? static_cast<float>(position_ / ex_.songLength) : 1.0f;
  if (progress_ > 1) {
    progress_ = 1;
    stopRun(true);
    return;
  }
  // Each track resumes from its last event at or before the position, or from event 0. The loop
  // stops at the first track whose bank is not loaded, unless MIDI out is on.
  for (AccompanimentTrack& t : song_.tracks) {
    if (!host_.bankLoaded(t.instrument) && !c_.midiOut) break;
    int index = 0;
    for (int i = 0; i < static_cast<int>(t.events.size()) && t.events[i].time <= position_; ++i) index = i;
    t.nextEvent = index;
  }
}

void SongSession::guideRhythm() {
  const std::vector<ExerciseNote>& m = ex_.melody;
  const float lead = c_.guideLead;
  int cur = -1;
  // The current entry is the last whose start minus the lead has been reached. The scan stops at
  // the first entry not yet reached, so entries are taken in order of start.
  for (size_t i = 0; i < m.size(); ++i) {
    if (position_ >= m[i].start - lead) cur = static_cast<int>(i);
    else break;
  }
  GuideSnapshot& g = guide_;
  g.lookAheadCount = 0;
  // Before the first entry, the guide is off and only solo makes the moment unscored.
  if (cur < 0) {
    g.active = false;
    unscoredNow_ = soloNow_;
    return;
  }
  ExerciseNote& e = ex_.melody[static_cast<size_t>(cur)];
  unscoredNow_ = e.unscored || soloNow_;
  // phraseStart changes the mark to 2, so each phrase starts once.
  if (e.phraseMark == 1) phraseStart(static_cast<size_t>(cur));
  g.active = true;
  g.entry = cur;
  g.start = e.start;
  g.duration = e.duration;
  g.target = e.keyIndex;
  g.previousTarget = cur > 0 ? m[static_cast<size_t>(cur - 1)].keyIndex : e.keyIndex;
  // The guide point appears at start - lead, but the guide note switches only at the start itself.
  if (position_ >= e.start && cur != lastGuided_ && !(e.keyIndex == kCentreKey && cur == 0)) {
    switchGuideNote(midiNoteOf(cur), chordOfEntry(cur));
    lastGuided_ = cur;
  }
  g.guideNote = guideNote_;
  // moveFraction runs from 1 at start - lead to 0 at the start. For example, lead 0.5 with
  // position 0.25 before the start gives 0.5.
  g.moveFraction = position_ < e.start && lead > 0 ? static_cast<float>((e.start - position_) / lead) : 0.0f;
  g.moveFraction = std::clamp(g.moveFraction, 0.0f, 1.0f);
  // This is the share of the entry left before its end minus the lead. For duration 2 and lead
  // 0.5, at the start it is 0.75. It goes negative later.
  g.remaining = e.duration > 0 ? static_cast<float>((e.start + e.duration - lead - position_) / e.duration) : 0.0f;
  for (size_t j = static_cast<size_t>(cur) + 1; j < m.size() && g.lookAheadCount < 3; ++j)
    g.lookAhead[g.lookAheadCount++] = m[j].keyIndex;
  const double secondsLeft = g.remaining * e.duration * secondsPerQuarter_;
  // The next entry is marked in the last 0.2 s of that remaining time.
  g.nextMarked = g.lookAheadCount > 0 && secondsLeft < 0.2;
  const int next = cur + 1 < static_cast<int>(m.size()) ? cur + 1 : -1;
  setExpected(midiNoteOf(cur), next >= 0 ? midiNoteOf(next) : -1);
  // The practice robot hears the next note once, as the look-ahead appears.
  if (g.nextMarked && visualGuide_ && c_.playWithRobot && next >= 0) {
    const int k = m[static_cast<size_t>(next)].keyIndex;
    const int note = midiNoteOf(next);
    // robotNote_ keeps the same note from sounding again on each call while it stays marked.
    if (k != kCentreKey && k != kRestKey && note != 1000 && note != robotNote_) {
      host_.midiNoteOn(16, note, 100);
      robotNote_ = note;
    }
  }
}

// Only the keys of the phrase that starts at `entry` stay active.
void SongSession::phraseStart(size_t entry) {
  ex_.melody[entry].phraseMark = 2;
  host_.releasePlayerNotes();
  const size_t n = keys_.used.size();
  clearKeyState(keys_, n, ex_.layouts, set_.activeAllNotes);
  // The active keys run from this entry up to, but not including, the next entry with a nonzero
  // phraseMark.
  for (size_t j = entry; j < ex_.melody.size() && (j == entry || ex_.melody[j].phraseMark == 0); ++j)
    markEntryKey(keys_, ex_.melody[j].keyIndex);
  if (set_.activeAllNotes) keys_.used.assign(n, true);
  ++keysVersion_;
}

// A "_freePart" line pauses the run at its start and resumes from its end.
void SongSession::freePartCheck() {
  for (const LyricLine& l : ex_.lyrics) {
    // Only lines starting with "_freePart" match. The position jumps to the line's end, so
    // resuming continues after it.
    if (position_ < l.start || position_ >= l.end || l.text.compare(0, 9, "_freePart") != 0) continue;
    freePart_ = true;
    host_.setGazePlaying(false);
    stopRun(false);
    paused_ = true;
    position_ = l.end;
    return;
  }
}

}  // namespace sorvane
