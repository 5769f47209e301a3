/*
 * Maps the circular keyboard between notes and screen positions. computeGeometry turns the
 * parameters and the window size into the radii and angles held in geom_, and keyPoint, pointAt,
 * semitoneAt and hitTest read only that cached geometry, so they reflect a size or parameter
 * change only after computeGeometry runs again. A key's note comes from an exercise chord first,
 * then in free play from a chord-set chord, and otherwise from the current layout's offsets plus
 * root and transpose. The free-play and chord-set setters rebuild or grow the per-key vectors
 * keyUsed and semitoneMark, and fitToRange moves transpose in whole octaves.
 */
#include "instrument/note_layout.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

NoteLayout::NoteLayout() {
  // A single default layout with currentLayout 0 keeps current() non-null before any free play or
  // exercise is loaded.
  layouts.push_back(KeyLayout{});
  // Index 0 is the centre, so there are keyCount + 1 entries: 13 for the default 12 keys.
  keyUsed.assign(params.keyCount + 1, true);
  semitoneMark.assign(params.keyCount + 1, 0);
}

void NoteLayout::computeGeometry(int width, int height) {
  LayoutGeometry& g = geom_;
  g.width = static_cast<float>(width);
  g.height = static_cast<float>(height);
  // Example: a 1920x1080 window gives 1080, and a 1000x1000 window gives min(1000, 562.5) = 562.5.
  g.ringHeight = std::min(g.height, 0.5625f * g.width);
  // With semitone keys on, both radii shrink by 0.1 of half the ring height, which leaves room for
  // the semitone circles centred on the outer edge.
  const float s = params.semitonesOn ? 0.1f : 0.0f;
  g.innerRel = params.innerFactor - s;
  g.outerRel = params.outerFactor - s;
  // Example: ringHeight 1080, outerFactor 1.1 and semitones off give 540 * 1.1 = 594, and
  // innerFactor 0.6 gives an inner radius of 324.
  g.outerRadius = g.ringHeight / 2 * g.outerRel;
  g.innerRadius = g.ringHeight / 2 * g.innerRel;
  g.outerDiameter = g.ringHeight * g.outerRel;
  g.keyAngle = keyAngle();
  g.rotation = rotation;
  // 2 * R * sin(keyAngle / 2) is the straight distance between neighbouring key boundaries on the
  // outer edge; each stepper step is 0.033 of it, so the default 10 gives about a third.
  g.semitoneRadius = 2 * g.outerRadius * std::sin(g.keyAngle / 2) * params.semitonesRadius * 0.033f;
  // Example: ringHeight 1080, centreFactor 0.11 and outerRel 1.1 give 1080 * 0.11 * 1.1 = 130.68
  // pixels.
  g.centreRadius = g.ringHeight * params.centreFactor * g.outerRel;
}

Point NoteLayout::pointAt(float angle, float radius) const {
  // Angle 0 points left of the centre and the angle grows counterclockwise on screen, because cos
  // is subtracted from x and screen y grows downwards; 3π/2 therefore points up.
  return Point{geom_.width / 2 - radius * std::cos(angle), geom_.height / 2 + radius * std::sin(angle)};
}

Point NoteLayout::keyPoint(int index) const {
  const LayoutGeometry& g = geom_;
  if (index == kCentreKey) return Point{g.width / 2, g.height / 2};
  if (index == kRestKey) return Point{0.95f * g.width, 0.5f * g.height};
  if (index > 0) {
    // Key k is centred in its sector, half a step past its start, midway between the inner and
    // outer radius; with 12 keys and no rotation key 1 sits at π/12.
    return pointAt((index - 0.5f) * g.keyAngle + g.rotation, (g.innerRadius + g.outerRadius) / 2);
  }
  // Semitone key k sits on the outer edge at k * keyAngle, the boundary between key k and key k +
  // 1, which is the gap rebuildFreePlayLayout marks with index k.
  return pointAt(-index * g.keyAngle + g.rotation, g.outerRadius);
}

const KeyLayout* NoteLayout::current() const {
  // Guards the index the song clock switches, so an out-of-range value yields nullptr rather than
  // a read past the vector.
  if (currentLayout < 0 || currentLayout >= static_cast<int>(layouts.size())) return nullptr;
  return &layouts[currentLayout];
}

const ChordDef* NoteLayout::exerciseChord(int k) const {
  if (k < 1 || k > static_cast<int>(exerciseChords.size())) return nullptr;
  return &exerciseChords[k - 1];
}

const LayoutChord* NoteLayout::setChord(int k) const {
  if (!freePlay || chordSet.empty() || k < 1 || k > static_cast<int>(chordSet.size())) return nullptr;
  return &chordSet[k - 1];
}

// Example: root 60, offset 4 and transpose -12 give 52.
bool NoteLayout::layoutNote(int k, int* note) const {
  const KeyLayout* l = current();
  if (!l || k < 1 || k > static_cast<int>(l->offsets.size())) return false;
  *note = l->root + l->offsets[k - 1] + params.transpose;
  return true;
}

bool NoteLayout::keyHasNote(int k) const {
  if (k < 1 || k > params.keyCount) return false;
  // An exercise chord wins; in free play with a chord set only the set counts, so layout offsets
  // beyond the chord count do not make a key playable.
  if (exerciseChord(k)) return true;
  if (freePlay && !chordSet.empty()) return setChord(k) != nullptr;
  int n;
  return layoutNote(k, &n);
}

int NoteLayout::keyNote(int k) const {
  // Returns -1 when the key has no note, or when its chord-set chord is empty.
  if (const ChordDef* c = exerciseChord(k)) return c->triggerNote + params.transpose;
  if (freePlay && !chordSet.empty()) {
    const LayoutChord* c = setChord(k);
    return c && !c->notes.empty() ? c->notes.front() + params.transpose : -1;
  }
  int n = -1;
  layoutNote(k, &n);
  return n;
}

int NoteLayout::semitoneNote(int k) const {
  int n = -1;
  // The semitone key sounds one semitone above the layout note of key k.
  return layoutNote(k, &n) ? n + 1 : -1;
}

int NoteLayout::semitoneAt(float x, float y) const {
  const int n = params.keyCount;
  for (int k = 1; k <= n; ++k) {
    // Only marks equal to 1 are tested, so dimmed (2) and unmarked keys never hit; overlapping
    // circles resolve to the lowest k.
    if (markOf(k) != 1) continue;
    const Point c = keyPoint(-k);
    if (std::hypot(c.x - x, c.y - y) <= geom_.semitoneRadius) return k;
  }
  return 0;
}

HitResult NoteLayout::hitTest(float x, float y, bool withSemitones) const {
  const LayoutGeometry& g = geom_;
  HitResult r;
  // Adding π moves atan2's right-pointing zero to the left so the angle matches pointAt, with the
  // ring's rotation removed; the two corrections keep it within 0..2π.
  float a = std::atan2(g.height / 2 - y, x - g.width / 2) - g.rotation + kPi;
  if (a < 0) a += kTwoPi;
  if (a > kTwoPi) a -= kTwoPi;
  r.angle = a;
  r.distance = std::hypot(x - g.width / 2, y - g.height / 2);
  // Semitone circles are tested first, so their overlap with the outer edge counts as the semitone
  // key rather than a key or the outside.
  if (withSemitones && params.semitonesOn) {
    if (int k = semitoneAt(x, y)) {
      r.region = Region::Semitone;
      r.key = k;
      return r;
    }
  }
  if (r.distance > g.outerRadius) {
    r.region = Region::Outside;
  } else if (params.innerRelease != 0 && r.distance >= 0.8f * g.innerRadius && r.distance < g.innerRadius) {
    r.region = Region::ReleaseBand;
  } else if (r.distance < g.innerRadius) {
    r.region = r.distance > g.centreRadius ? Region::Expression : Region::Centre;
  } else {
    const int n = params.keyCount;
    // Example: 12 keys and a = 1.0 give floor(1.0 / 6.283 * 12) = 1, the second key (0-based); a =
    // 2π exactly gives 12 % 12 = 0.
    int k = static_cast<int>(std::floor(a / kTwoPi * n)) % n;
    if (k < 0) k += n;
    r.region = Region::Key;
    r.key = k;
  }
  return r;
}

void NoteLayout::rebuildFreePlayLayout(const std::vector<int>& scaleOffsets, int instrumentOctave) {
  layouts.clear();
  currentLayout = 0;
  KeyLayout l;
  // Example: instrumentOctave 4 gives root 12 * 4 + 12 = 60.
  l.root = 12 * instrumentOctave + 12;
  const size_t first = static_cast<size_t>(std::max(0, params.firstNote));
  // firstNote drops that many scale steps; a negative value counts as 0, and one at or past the
  // end leaves no offsets, so no key has a layout note.
  if (first < scaleOffsets.size()) l.offsets.assign(scaleOffsets.begin() + first, scaleOffsets.end());
  l.semitonesAllowed = true;
  const size_t count = l.offsets.size();
  // Sized from the offset count here, not from keyCount.
  keyUsed.assign(count + 1, true);
  semitoneMark.assign(count + 1, 0);
  if (params.semitonesOn) {
    for (size_t j = 0; j + 1 < count; ++j) {
      // Example: offsets 0, 2, 4, 5 mark indices 1 and 2 but not 3, since 5 - 4 is a single
      // semitone.
      if (l.offsets[j + 1] - l.offsets[j] > 1) semitoneMark[j + 1] = 1;
    }
  }
  layouts.push_back(std::move(l));
}

void NoteLayout::resetFreePlay(const std::vector<int>& scaleOffsets, int instrumentOctave, int persistedKeyCount,
                               int persistedFirstNote) {
  freePlay = true;
  exerciseChords.clear();
  // At least one key, so keyAngle never divides by zero.
  params.keyCount = std::max(1, persistedKeyCount);
  params.firstNote = persistedFirstNote;
  rotation = params.rotated ? kRotatedAngle : 0.0f;
  // Example: transpose 14 becomes 2, and -14 becomes -2.
  params.transpose %= 12;  // C++ remainder keeps the sign of the dividend
  rebuildFreePlayLayout(scaleOffsets, instrumentOctave);
  // Copied after the rebuild, so chordScale already starts at firstNote.
  chordScale = layouts.front().offsets;
}

void NoteLayout::applyChordSet(const std::vector<LayoutChord>& chords) {
  chordSet = chords;
  params.keyCount = std::max<int>(1, static_cast<int>(chords.size()));
  // Appends keyCount + 1 entries, so every index up to the new keyCount is covered.
  keyUsed.insert(keyUsed.end(), params.keyCount + 1, true);
  semitoneMark.insert(semitoneMark.end(), params.keyCount + 1, 0u);
  params.semitonesOn = false;
}

void NoteLayout::updateSemitoneMarks(bool scaleAllowsSemitones) {
  // A scale without semitones turns the toggle off only in free play.
  if (!scaleAllowsSemitones && freePlay) params.semitonesOn = false;
  if (layouts.empty()) return;
  const std::vector<int>& off = layouts.front().offsets;
  // Grows the vector to cover the offsets but never shrinks it.
  if (semitoneMark.size() < off.size() + 1) semitoneMark.resize(off.size() + 1, 0);
  if (params.semitonesOn) {
    for (size_t j = 0; j + 1 < off.size(); ++j) {
      if (off[j + 1] - off[j] > 1) semitoneMark[j + 1] = 1;
    }
  } else {
    // Clears only the first offsets-count entries; later entries keep their marks.
    for (size_t j = 0; j < off.size(); ++j) semitoneMark[j] = 0;
  }
}

void NoteLayout::setKeyCount(int n) {
  params.keyCount = std::max(1, n);
  // Both vectors only grow; new keys start used and unmarked.
  if (static_cast<int>(keyUsed.size()) < params.keyCount + 1) keyUsed.resize(params.keyCount + 1, true);
  if (static_cast<int>(semitoneMark.size()) < params.keyCount + 1) semitoneMark.resize(params.keyCount + 1, 0);
}

int NoteLayout::setOuterStepper(int outer) {
  // Steppers work in tenths: innerFactor 0.6 reads as 6, so the outer stepper cannot go below 8,
  // an outerFactor of 0.8.
  const int inner = static_cast<int>(std::lround(params.innerFactor * 10));
  outer = std::max(outer, inner + 2);
  params.outerFactor = static_cast<float>(outer) / 10;
  return outer;
}

int NoteLayout::setInnerStepper(int inner) {
  const int outer = static_cast<int>(std::lround(params.outerFactor * 10));
  // Example: outerFactor 1.1 reads as 11, so the inner stepper stops at 9.
  inner = std::min(inner, outer - 2);
  params.innerFactor = static_cast<float>(inner) / 10;
  return inner;
}

void NoteLayout::rotateQuarter() {
  rotation -= kPi / 2;
  // From 0, successive presses give 3π/2 (the toggle's angle), then π, π/2 and 0 again.
  if (rotation < 0) rotation += kTwoPi;
}

bool NoteLayout::keySpan(int keyCount, int* low, int* high) const {
  const KeyLayout* l = current();
  if (!l || l->offsets.empty()) return false;
  // A count of 0 clamps to 1 and a count beyond the offsets clamps to the last, so low and high
  // are always taken from existing offsets.
  const int last = std::clamp(keyCount, 1, static_cast<int>(l->offsets.size())) - 1;
  *low = l->root + l->offsets.front() + params.transpose;
  *high = l->root + l->offsets[last] + params.transpose;
  return true;
}

void NoteLayout::fitToRange(int lo, int hi, const std::function<void(const std::string&)>& log) {
  const KeyLayout* l = current();
  if (!l || l->offsets.empty()) return;
  // A range narrower than the layout ends after the second loop; the bound only
  // protects against absurd inputs.
  for (int guard = 0; guard < 32 && l->root + l->offsets.front() + params.transpose < lo; ++guard) {
    params.transpose += 12;
    if (log) log("octave++\n");
  }
  // Example: root 48, offsets 0..24 and range 52..76: the first loop raises transpose to 12
  // (60..84), the second lowers it back to 0 (48..72).
  for (int guard = 0; guard < 32 && l->root + l->offsets.back() + params.transpose > hi; ++guard) {
    params.transpose -= 12;
    if (log) log("octave--\n");
  }
}

}  // namespace sorvane
