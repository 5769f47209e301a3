/*
 * Turns gaze points into note-on and note-off calls on a NotePlayer. selectNotes takes the mutex,
 * replaces the point with the dwell key's position in dwell mode, classifies it with
 * NoteLayout::hitTest and dispatches to the semitone, release, band, centre or key step, each of
 * which updates the shared atomics noteState, soundingKey, shownKey and released. finalCheck then
 * releases a sounding key that is no longer the shown one. updateExpression, also under the mutex,
 * smooths velocity and vibrato once per frame and sends them only when their integer value
 * changes.
 */
#include "instrument/note_selection.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {
constexpr int64_t kDwellPlayMillis = 2000;
// How far past the edge of the sounding key (x window height) the gaze may
// stray and still count as on it. Tracker jitter of a fixation on a key's
// edge would otherwise flip between the key and its neighbour (or the ring's
// edge) and strike a note with every flip.
constexpr float kKeyHysteresis = 0.02f;
}

NoteSelector::NoteSelector(const Clock& clock, const NoteLayout& layout, NotePlayer& player)
    : clock_(clock), layout_(layout), player_(player) {}

// Sensitivity 1 gives the narrow loud range 60..100, 3 the widest 5..127, and any other value
// 30..110.
float NoteSelector::minVelocity() const {
  switch (options.sensitivity) {
    case 1: return 60;
    case 3: return 5;
    default: return 30;
  }
}

float NoteSelector::maxVelocity() const {
  switch (options.sensitivity) {
    case 1: return 100;
    case 3: return 127;
    default: return 110;
  }
}

// Dwell is on with the option or in the memory game, except in song play in PlayWithRhythm mode.
bool NoteSelector::dwellNotesActive() const {
  const ExerciseMode mode = context.practiceMode;
  return (options.dwellNotes || mode == ExerciseMode::MemoryGame) &&
         (context.freePlay || mode != ExerciseMode::PlayWithRhythm);
}

void NoteSelector::chooseDwellKey(int key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Key and time are stored together under the mutex, so selectLocked never reads a new time with
  // an old key.
  dwellKey_.store(key);
  dwellTime_.store(clock_.millis());
}

// With the rest key stored, selectLocked falls back to the last effective point instead of a key
// position.
void NoteSelector::clearDwellKey() { dwellKey_.store(kRestKey); }

// A note may sound when it is one of the two expected notes, when errors are not silenced, in free
// play, in the memory game, or with no song running.
bool NoteSelector::allowed(int note) const {
  return note == context.expectedNotes[0] || note == context.expectedNotes[1] || !options.silenceErrors ||
         context.freePlay || context.practiceMode == ExerciseMode::MemoryGame || !context.songRunning;
}

// Whether a release also disarms the centre replay.
bool NoteSelector::replayClears() const {
  return !options.dwellNotes && context.practiceMode != ExerciseMode::MemoryGame &&
         (options.replay || !context.freePlay) && (!options.silenceErrors || context.freePlay || !context.songRunning);
}

void NoteSelector::on(int note, float velocity, NoteSource source) {
  // The velocity is truncated to an integer.
  player_.noteOn(context.instrument, note, static_cast<int>(velocity), source);
}

void NoteSelector::off(int note, NoteSource source) { player_.noteOff(context.instrument, note, source); }

// Picks the third, fifth and seventh as scale steps i + 2, i + 4 and i - 1; a step past the end
// moves down seven steps, so with 36 steps and i = 35 the third is step 30 and the fifth step 32.
void NoteSelector::computeChordTones(int k) {
  const std::vector<int>& scale = layout_.chordScale;
  const KeyLayout* l = layout_.current();
  if (!l) return;
  const int size = static_cast<int>(scale.size());
  int i = k;
  if (!context.freePlay) {
    // In song play the key's offset is looked up in the chord scale.
    if (k >= static_cast<int>(l->offsets.size())) return;
    // In song play a key whose offset is not in the chord scale gets no added tones.
    auto it = std::find(scale.begin(), scale.end(), l->offsets[k]);
    if (it == scale.end()) return;
    i = static_cast<int>(it - scale.begin());
  }
  auto toneAt = [&](int j, int* out) {
    // Free play takes tones from the layout offsets and song play from chordScale, both indexed by
    // the scale step i.
    const std::vector<int>& src = context.freePlay ? l->offsets : scale;
    if (j < 0 || j >= static_cast<int>(src.size())) return false;
    *out = l->root + src[j] + layout_.params.transpose;
    return true;
  };
  // Step 0 has no step below, so its seventh is step 6 instead.
  int seventh = i == 0 ? 6 : i - 1;
  if (seventh > size - 1) seventh -= 7;
  const float v = noteVelocity_;
  // A tone is marked held only when it was started, so releaseHeldChordTones stops only sounding
  // notes.
  if (options.third && toneAt(i + 2 <= size - 1 ? i + 2 : i - 5, &thirdNote_)) {
    on(thirdNote_, v, NoteSource::Chord);
    thirdHeld_ = true;
  }
  if (options.fifth && toneAt(i + 4 <= size - 1 ? i + 4 : i - 3, &fifthNote_)) {
    on(fifthNote_, v, NoteSource::Chord);
    fifthHeld_ = true;
  }
  if (options.seventh && toneAt(seventh, &seventhNote_)) {
    on(seventhNote_, v, NoteSource::Chord);
    seventhHeld_ = true;
  }
}

void NoteSelector::soundKey(int k) {
  const int t = layout_.params.transpose;
  // The exercise chord's first note counts as the player's note and the rest as chord tones.
  if (const ChordDef* c = layout_.exerciseChord(k + 1)) {
    for (size_t i = 0; i < c->notes.size(); ++i)
      on(c->notes[i] + t, noteVelocity_, i == 0 ? NoteSource::Player : NoteSource::Chord);
    return;
  }
  if (const LayoutChord* c = layout_.setChord(k + 1)) {
    for (int n : c->notes) on(n + t, noteVelocity_, NoteSource::Player);
    return;
  }
  on(currentNote_, noteVelocity_, NoteSource::Player);
  // Added tones need a chord scale of at least seven steps.
  if (!options.chords || layout_.chordScale.size() < 7) return;
  if (options.powerChords) {
    // A power chord adds the fifth, seven semitones up, instead of the scale tones.
    on(currentNote_ + 7, noteVelocity_, NoteSource::Chord);
  } else {
    computeChordTones(k);
  }
}

void NoteSelector::releaseHeldChordTones() {
  if (thirdHeld_) off(thirdNote_, NoteSource::Chord);
  if (fifthHeld_) off(fifthNote_, NoteSource::Chord);
  if (seventhHeld_) off(seventhNote_, NoteSource::Chord);
  // The flags are cleared so a second call sends no further note-offs.
  thirdHeld_ = fifthHeld_ = seventhHeld_ = false;
}

// Releases the sounding key's notes. Before a semitone key only the single
// note (and its power fifth) is released, not the added chord tones; any
// other release ends every chord tone still held, also when a semitone key
// (which adds none) sounds now.
void NoteSelector::releaseSounding(bool forSemitone) {
  const int t = layout_.params.transpose;
  const int k = soundingKey.load();
  // A semitone key has no chord, so its release skips the chord lookup even when key k + 1 has
  // one.
  if (!soundingIsSemitone_) {
    if (const ChordDef* c = layout_.exerciseChord(k + 1)) {
      for (size_t i = 0; i < c->notes.size(); ++i)
        off(c->notes[i] + t, i == 0 ? NoteSource::Player : NoteSource::Chord);
      return;
    }
    if (const LayoutChord* c = layout_.setChord(k + 1)) {
      for (int n : c->notes) off(n + t, NoteSource::Player);
      return;
    }
  }
  off(currentNote_, NoteSource::Player);
  if (options.chords && options.powerChords) off(currentNote_ + 7, NoteSource::Player);
  if (!forSemitone) releaseHeldChordTones();
}

void NoteSelector::fullyRelease() {
  releaseSounding(false);
  // For an exercise chord key currentNote_ is the chord's trigger note, which may not be among the
  // notes just released, so it is stopped as well.
  if (!soundingIsSemitone_ && layout_.exerciseChord(soundingKey.load() + 1)) off(currentNote_, NoteSource::Player);
}

void NoteSelector::selectNotes(float x, float y) {
  std::lock_guard<std::mutex> lock(mutex_);
  selectLocked(x, y);
}

void NoteSelector::selectLocked(float x, float y) {
  // Zero unless bandStep sets it during this call.
  vibratoTarget.store(0);
  const LayoutGeometry& g = layout_.geometry();
  const bool dwellMode = dwellNotesActive();
  if (dwellMode) {
    const int64_t chosen = dwellTime_.load();
    // -1 marks an expired dwell: nothing, not even the gaze angle, is updated until chooseDwellKey
    // stores a new time.
    if (chosen == -1) return;
    // Example: a key chosen at 10000 ms still plays at 12000 ms (difference 2000 < 2001) and is
    // moved away at 12001 ms.
    if (chosen < 0 || clock_.millis() - chosen < kDwellPlayMillis + 1) {
      const int key = dwellKey_.load();
      if (key >= 0 && key < kRestKey) {
        const Point p = layout_.keyPoint(key);
        x = p.x;
        y = p.y;
      } else {
        x = effX_.load();
        y = effY_.load();
      }
    } else {
      // This point lies far outside the ring, so the hit test returns Outside and the key is
      // released; storing -1 then stops further processing.
      x = 5 * g.width * g.outerRel;
      y = 5 * g.height * g.outerRel;
      dwellTime_.store(-1);
    }
  }
  effX_.store(x);
  effY_.store(y);
  // Semitones are left out here because semitoneStep tests them separately, from a position the
  // dwell key may replace.
  HitResult hit = layout_.hitTest(x, y, false);
  gazeAngle.store(hit.angle);
  // While play is blocked the gaze angle is still published but no notes change.
  if (context.playBlocked) return;

  // A non-negative dwell key is a ring key, so semitones are skipped; a negative one is semitone
  // key -k, whose position is tested.
  if (layout_.params.semitonesOn && !(dwellMode && dwellKey_.load() >= 0)) {
    float sx = x, sy = y;
    if (dwellMode && dwellKey_.load() < 0) {
      const Point p = layout_.keyPoint(dwellKey_.load());
      sx = p.x;
      sy = p.y;
    }
    // When a semitone key is hit, the ring regions are not evaluated.
    if (semitoneStep(sx, sy)) return finalCheck();
  }
  // The hysteresis applies only to gaze points, not dwell positions.
  if (!dwellMode) hit = holdSoundingKey(hit);
  switch (hit.region) {
    case Region::Outside:
    case Region::ReleaseBand: releaseStep(); break;
    case Region::Expression: bandStep(hit); break;
    case Region::Centre: centreStep(); break;
    default: keyStep(hit); break;
  }
  finalCheck();
}

// A point just past the edge of the sounding key still hits that key.
HitResult NoteSelector::holdSoundingKey(const HitResult& hit) const {
  const int k = soundingKey.load();
  // Holds only a sounding, unreleased ring key, never a semitone key.
  if (noteState.load() != NoteState::Key || released.load() || soundingIsSemitone_) return hit;
  if (hit.region == Region::Key && hit.key == k) return hit;
  const LayoutGeometry& g = layout_.geometry();
  const int n = layout_.keyCount();
  if (n <= 0 || k < 0 || k >= n) return hit;
  // Angle outside the key's sector [k, k + 1) x keyAngle, the shorter way round.
  const float width = kTwoPi / static_cast<float>(n);
  float from = hit.angle - static_cast<float>(k) * width;
  // from is the angle past the key's start, wrapped into 0..2π; past is zero inside the sector,
  // otherwise the shorter distance to it. Example: 12 keys, k = 2 and angle 1.6 give from 0.553
  // and past 0.029.
  from -= kTwoPi * std::floor(from / kTwoPi);
  const float past = from < width ? 0.0f : std::min(from - width, kTwoPi - from);
  const float outer = g.outerRadius;
  const float radial = std::max({0.0f, g.innerRadius - hit.distance, hit.distance - outer});
  const float along = past * std::min(hit.distance, outer);
  const float hold = holdPastEdge.load(std::memory_order_relaxed);
  // Arc length at the gaze radius (capped at the outer radius) and radial overshoot form one
  // distance, compared with holdPastEdge when positive, else 2% of the window height: with
  // distance 500 and past 0.029 that is 14.5 pixels, within 21.6 at height 1080.
  if (std::hypot(along, radial) > (hold > 0.0f ? hold : kKeyHysteresis * g.height)) return hit;
  HitResult held = hit;
  held.region = Region::Key;
  held.key = k;
  return held;
}

bool NoteSelector::semitoneStep(float x, float y) {
  const int k = layout_.semitoneAt(x, y);
  // Not on a semitone key: currentSemitone is cleared and the ring regions are evaluated.
  if (k == 0) {
    currentSemitone.store(-1);
    return false;
  }
  currentKey.store(k);
  currentSemitone.store(k);
  // Staying on the same semitone key does not restrike it; only the state is refreshed.
  if (!(noteState.load() == NoteState::Semitone && k == soundingKey.load())) {
    if (!released.load()) releaseSounding(true);
    currentNote_ = layout_.semitoneNote(k);
    if (options.replay || !context.freePlay) replayArmed.store(true);
    noteState.store(NoteState::Semitone);
    const float v = currentVelocity.load();
    on(currentNote_, v, NoteSource::Player);
    soundingKey.store(k);
    soundingIsSemitone_ = true;
    // lastEvent is 4 here, 2 in keyStep and 0 for a centre replay.
    lastEvent.store(4);
    if (options.powerChords && options.chords) on(currentNote_ + 7, v, NoteSource::Player);
  }
  shownKey.store(k);
  previousNoteState.store(noteState.load());
  noteState.store(NoteState::Semitone);
  released.store(false);
  return true;
}

void NoteSelector::releaseStep() {
  // released ensures the note-off is sent only once per sounding key.
  if (!released.load()) {
    released.store(true);
    fullyRelease();
    if (replayClears()) replayArmed.store(false);
  }
  previousNoteState.store(noteState.load());
  noteState.store(NoteState::Released);
}

void NoteSelector::bandStep(const HitResult& hit) {
  const int n = layout_.keyCount();
  // f is the gaze position in key units, with key k's centre at k + 0.5; the two wraps keep keys 0
  // and n - 1 continuous across the seam.
  float f = hit.angle / kTwoPi * n;
  const int sounding = soundingKey.load();
  if (sounding == 0 && f >= n - 1) f -= n;
  if (sounding == n - 1 && f <= 1) f += n;
  // Example: sounding key 3 and f = 3.0 give 127 * (1 - 0.5) = 63.5; the target falls to 0 one key
  // from the centre.
  vibratoTarget.store(127 * std::clamp(1 - std::fabs(sounding + 0.5f - f), 0.0f, 1.0f));
  if (noteState.load() != NoteState::Band) {
    previousNoteState.store(noteState.load());
    noteState.store(NoteState::Band);
  }
}

void NoteSelector::centreStep() {
  const NoteState state = noteState.load();
  // Staying in the centre does not replay again.
  if (state == NoteState::Centre) return;
  const bool memoryGame = context.practiceMode == ExerciseMode::MemoryGame;
  // No replay after a release (outside dwell and the memory game), when not armed, or when the
  // centre is unused outside unscored play; the state still becomes Centre.
  if ((state == NoteState::Released && !options.dwellNotes && !memoryGame) || !replayArmed.load() ||
      (!layout_.keyIsUsed(0) && !context.unscoredNow)) {
    previousNoteState.store(state);
    noteState.store(NoteState::Centre);
    return;
  }
  const bool wasReleased = released.load();
  const int t = layout_.params.transpose;
  const int k = soundingKey.load();
  const ChordDef* exercise = soundingIsSemitone_ ? nullptr : layout_.exerciseChord(k + 1);
  const LayoutChord* setChord = soundingIsSemitone_ ? nullptr : layout_.setChord(k + 1);
  previousNoteState.store(state);
  noteState.store(NoteState::Centre);
  // Each note is switched off before it starts again, so it is heard anew.
  auto again = [&](int note, NoteSource offSource, NoteSource onSource) {
    // The note-off is sent only while the note still sounds.
    if (!wasReleased) off(note, offSource);
    on(note, noteVelocity_, onSource);
  };
  if (exercise) {
    for (size_t i = 0; i < exercise->notes.size(); ++i) {
      const NoteSource src = i == 0 ? NoteSource::Player : NoteSource::Chord;
      again(exercise->notes[i] + t, src, src);
    }
  } else if (setChord) {
    for (int note : setChord->notes) again(note + t, NoteSource::Player, NoteSource::Player);
    lastEvent.store(0);
  } else {
    // The plain note gets its note-off only when allowed, but is always started again.
    if (!wasReleased && allowed(currentNote_)) off(currentNote_, NoteSource::Player);
    on(currentNote_, noteVelocity_, NoteSource::Player);
    if (options.chords && options.powerChords) {
      again(currentNote_ + 7, NoteSource::Player, NoteSource::Player);
    } else if (options.chords && !soundingIsSemitone_ && layout_.chordScale.size() >= 7) {
      if (options.third) again(thirdNote_, NoteSource::Player, NoteSource::Chord);
      if (options.fifth) again(fifthNote_, NoteSource::Player, NoteSource::Chord);
      if (options.seventh) again(seventhNote_, NoteSource::Player, NoteSource::Chord);
      // Tones chosen by the options count as held, so a later release stops them.
      thirdHeld_ = thirdHeld_ || options.third;
      fifthHeld_ = fifthHeld_ || options.fifth;
      seventhHeld_ = seventhHeld_ || options.seventh;
    }
    lastEvent.store(0);
  }
  released.store(false);
}

void NoteSelector::keyStep(const HitResult& hit) {
  const LayoutGeometry& g = layout_.geometry();
  const int k = hit.key;
  currentKey.store(k);
  if (options.distanceToVolume) {
    const float gain =
        std::clamp(1.3f * (hit.distance - g.innerRadius) / (g.outerRadius - g.innerRadius), 0.0f, 1.0f);
    targetVelocity.store(std::min(127.0f, minVelocity() + (maxVelocity() - minVelocity()) * gain));
  } else {
    targetVelocity.store(70);
    currentVelocity.store(70);
  }
  // hit.key is 0-based, so key number k + 1 is checked for use and a note.
  const bool playable = (layout_.keyIsUsed(k + 1) || context.unscoredNow) && layout_.keyHasNote(k + 1);
  const bool onSameKey = noteState.load() == NoteState::Key && k == shownKey.load() && !soundingIsSemitone_;
  // Staying on the same key or reaching an unplayable one never strikes a note.
  if (onSameKey || !playable) {
    previousNoteState.store(noteState.load());
    noteState.store(NoteState::Key);
    // Leave `released` alone: the previous note, if any, is still sounding and
    // the final check stops it exactly once.
    shownKey.store(k);
    return;
  }
  if (options.replay || !context.freePlay) replayArmed.store(true);
  float v = targetVelocity.load();
  if (options.smoothVelocity) {
    // At 60 frames per second d is 0.025, so velocity moves 2.5% toward the target; the frame rate
    // is floored at 10.
    const float d = 1.5f / std::max(10.0f, context.frameRate);
    v = (1 - d) * currentVelocity.load() + d * v;
  }
  currentVelocity.store(v);
  noteVelocity_ = v;
  const int e = layout_.keyNote(k + 1);
  const bool mayPlay = allowed(e);
  // A disallowed note leaves the previous note sounding; since shownKey now differs from
  // soundingKey, finalCheck releases it.
  if (mayPlay && !released.load()) releaseSounding(false);
  previousNoteState.store(noteState.load());
  noteState.store(NoteState::Key);
  if (mayPlay) {
    currentNote_ = e;
    soundingIsSemitone_ = false;
    soundingKey.store(k);
    soundKey(k);
    lastEvent.store(2);
    released.store(false);
  }
  shownKey.store(k);
}

void NoteSelector::finalCheck() {
  // Runs after each step, so leaving a key for any region without a new note ends it once.
  if (shownKey.load() != soundingKey.load() && !released.load()) {
    released.store(true);
    fullyRelease();
    if (replayClears()) replayArmed.store(false);
  }
}

void NoteSelector::updateExpression() {
  std::lock_guard<std::mutex> lock(mutex_);
  const float d = 1.5f / std::max(10.0f, context.frameRate);
  const float cv = d * targetVelocity.load() + (1 - d) * currentVelocity.load();
  currentVelocity.store(cv);
  // Vibrato moves at half the velocity rate, d / 2 per frame.
  const float vib = (1 - d / 2) * vibrato.load() + d / 2 * vibratoTarget.load();
  vibrato.store(vib);
  // Vibrato is sent only when its integer value changes.
  if (static_cast<int>(vib) != lastSentVibrato_) {
    lastSentVibrato_ = static_cast<int>(vib);
    player_.sendVibrato(context.instrument, lastSentVibrato_);
  }
  const int velocity = static_cast<int>(cv);
  if (velocity != lastSentVelocity_) {
    // Volume is sent clamped to 0..127 and only with distance-to-volume on, but the last velocity
    // is tracked either way.
    if (options.distanceToVolume) player_.sendDistanceVolume(context.instrument, std::clamp(velocity, 0, 127));
    lastSentVelocity_ = velocity;
  }
}

}  // namespace sorvane
