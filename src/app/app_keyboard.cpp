/*
 * AppKeyboard turns the keyboard commands into changes on the persisted record and on the play's
 * key layout. It uses the scales and chord sets that readScalesAndChords loads. Free play shows
 * either a scale (scaleIndex_) or a chord set (chordSetIndex_ >= 0). Most setters write the record
 * first, then have play_ rebuild its keys with a count bounded by keyCountLimit. Every
 * transposition is clamped to -127..127 and stops the sounding notes. selectInstrument ties
 * sound_'s user and guide instruments to play_'s note ranges and to the transposition.
 */
#include "app/app_keyboard.h"

#include <algorithm>
#include <cmath>

#include "settings/scales_file.h"
#include "sound/instrument_loader.h"
#include "ui/parameters_page.h"
#include "ui/scale_list.h"

namespace sorvane {

AppKeyboard::AppKeyboard(ParameterRecord& record, AppPlay& play, AppSound& sound, const UiContext& ui, LogLine log)
    : record_(record), play_(play), sound_(sound), ui_(ui), log_(std::move(log)) {}

void AppKeyboard::readScalesAndChords(const std::string& resourceDir, ConfigMessages* m) {
  loadScales(resourceDir, &scales_, m);
  loadChords(resourceDir, &chordSets_, m);
}

void AppKeyboard::handle(const Command& c) {
  const bool freePlay = play_.layout().freePlay;
  switch (c.kind) {
    case CommandKind::TransposeStep:
      setTranspose(record_.transpose + c.value);
      break;
    case CommandKind::TransposeSet:
      setTranspose(c.value);
      break;
    // Only in free play. The count rises only below the limit and falls only above 1, so at n = 1
    // a step of -1 changes nothing. setKeyCount clamps the new count again.
    case CommandKind::KeyCountStep: {
      if (!freePlay) break;
      const int n = play_.layout().keyCount();
      const int top = keyCountLimit(1000);
      if ((c.value > 0 && n < top) || (c.value < 0 && n > 1)) setKeyCount(std::clamp(n + c.value, 1, kMaxKeyCount));
      break;
    }
    case CommandKind::KeyCountSet:
      setKeyCount(c.value);
      break;
    case CommandKind::FirstNoteStep: {
      const int f = record_.firstNote;
      // The step works only in free play and stays within 0..kLastFirstNote. FirstNoteSet works in
      // any mode, since setFirstNote clamps.
      if (freePlay && ((c.value > 0 && f < kLastFirstNote) || (c.value < 0 && f > 0))) setFirstNote(f + c.value);
      break;
    }
    case CommandKind::FirstNoteSet:
      setFirstNote(c.value);
      break;
    case CommandKind::ScaleChosen:
      chooseScale(c.value);
      break;
    case CommandKind::SemitonesSet:
      setSemitones(c.value != 0);
      break;
    case CommandKind::OctaveStep:
      stepOctave(c.value);
      break;
    case CommandKind::InnerRadiusStep:
      // The bound is tested before the 0.02 step, so a factor can pass it by less than one step.
      // For example, with a high bound of 0.9, an inner factor of 0.89 becomes 0.91.
      stepRadius(&record_.innerRadiusFactor, c.value, 0.02f, record_.outerRadiusFactor - 0.1f);
      break;
    case CommandKind::OuterRadiusStep:
      stepRadius(&record_.outerRadiusFactor, c.value, record_.innerRadiusFactor + 0.1f, 2.5f);
      break;
    case CommandKind::RotateCircle:
      play_.rotateQuarter();
      break;
    case CommandKind::SilenceErrorsSet:
      play_.setSilenceErrors(c.value != 0);
      break;
    default:
      break;
  }
}

// The built-in major scale stands in when no scales were loaded. The index is clamped to the
// loaded range.
const KeyLayout& AppKeyboard::currentScale() const {
  static const KeyLayout major = builtInMajorScale();
  if (scales_.empty()) return major;
  return scales_[static_cast<size_t>(std::clamp(scaleIndex_, 0, static_cast<int>(scales_.size()) - 1))];
}

// While a scale is chosen, N stays below its key count minus 8; a chord set
// has one key per chord, so N stays within its chord count.
int AppKeyboard::keyCountLimit(int keys) const {
  // An active chord set replaces the scale's limit. For example, asking for 12 keys with a 7-chord
  // set gives 7. The result is never below 1.
  int top = NoteLayout::sizeLimit(static_cast<int>(currentScale().offsets.size()));
  if (chordSetIndex_ >= 0) top = static_cast<int>(chordSets_[static_cast<size_t>(chordSetIndex_)].chords.size());
  return std::max(1, std::min(keys, top));
}

// Falls back to 60 when play_ has no current layout.
int AppKeyboard::referenceNote() const {
  const KeyLayout* l = play_.layout().current();
  return l ? l->root : 60;
}

// With `rebuild` false the caller rebuilds the keys with its own count, as selectInstrument does.
void AppKeyboard::resetFreePlay(bool rebuild) {
  const InstrumentEntry& e = sound_.userEntry();
  play_.resetFreePlay(currentScale(), e.octave, e.lowerNote, e.higherNote, record_);
  if (rebuild) play_.rebuildKeys(keyCountLimit(record_.numberOfKeys), ui_);
}

// Stops all notes so that none keeps sounding at the old pitch. The accompaniment follows only
// when a song and its audio are both loaded.
void AppKeyboard::setTranspose(int t) {
  record_.transpose = static_cast<int16_t>(std::clamp(t, -127, 127));
  play_.setTranspose(record_.transpose);
  play_.allNotesOff();
  Accompaniment& audio = sound_.engine().accompaniment();
  if (play_.songLoaded() && audio.loaded()) audio.setPitchFromTransposition(record_.transpose);
}

void AppKeyboard::applyInstruments() {
  const InstrumentEntry& user = sound_.userEntry();
  const InstrumentEntry& guide = sound_.guideEntry();
  play_.setInstruments(sound_.userIndex(), user.lowerNote, user.higherNote, sound_.guideIndex(), guide.lowerNote,
                       guide.higherNote);
}

void AppKeyboard::followRecord() {
  // The semitone radius is passed ×10 and rounded; for example, 0.42 becomes 4.
  play_.setGeometry(record_.innerRadiusFactor, record_.outerRadiusFactor,
                    static_cast<int>(std::lround(record_.semitonesRadiusFactor * 10.0f)), record_.circleRotated);
}

void AppKeyboard::boundReferenceNote() {
  const int ref = referenceNote();
  const int t = record_.transpose;
  // For example, root 60 with transpose 70 sounds at 130, so the transposition becomes 67. At most
  // one of the two checks can apply.
  if (ref + t < 0) setTranspose(-ref);
  if (ref + t > 127) setTranspose(127 - ref);
}

void AppKeyboard::setKeyCount(int keys) {
  const int n = keyCountLimit(keys);
  // While a chord set is shown, the record keeps the scale's key count for when a scale returns.
  if (chordSetIndex_ < 0) record_.numberOfKeys = n;
  play_.rebuildKeys(n, ui_);
}

void AppKeyboard::setFirstNote(int firstNote) {
  // The first note is stored even while a chord set is shown; chooseScale uses it later.
  record_.firstNote = static_cast<int16_t>(std::clamp(firstNote, 0, kLastFirstNote));
  if (chordSetIndex_ >= 0) return;
  play_.setFreePlayScale(currentScale(), sound_.userEntry().octave, record_.firstNote);
  play_.rebuildKeys(play_.layout().keyCount(), ui_);
}

void AppKeyboard::chooseScale(int listIndex) {
  const ScaleListChoice choice = scaleListChoice(listIndex, static_cast<int>(scales_.size()));
  // An out-of-range chord set index returns before anything changes, semitonesShown included.
  if (choice.isChordSet && (choice.index < 0 || choice.index >= static_cast<int>(chordSets_.size()))) return;
  // A newly chosen scale or chord set starts without semitone keys (a chord
  // set has none): the toggle shows the stored value.
  record_.semitonesShown = false;
  if (choice.isChordSet) {
    chordSetIndex_ = choice.index;
    std::vector<LayoutChord> chords;
    for (const Chord& ch : chordSets_[static_cast<size_t>(choice.index)].chords) chords.push_back({ch.name, ch.notes});
    play_.setChordSet(chords);
    // A chord set keeps the current key count; the scale path below takes the record's count
    // through setKeyCount.
    play_.rebuildKeys(play_.layout().keyCount(), ui_);
    return;
  }
  chordSetIndex_ = -1;
  scaleIndex_ = choice.index;
  play_.setSemitones(false, currentScale().semitonesAllowed);
  play_.setFreePlayScale(currentScale(), sound_.userEntry().octave, record_.firstNote);
  setKeyCount(record_.numberOfKeys);
}

void AppKeyboard::setSemitones(bool on) {
  record_.semitonesShown = on;
  play_.setSemitones(on, currentScale().semitonesAllowed);
}

// The sounding reference (root + transpose) keeps an octave of room.
void AppKeyboard::stepOctave(int direction) {
  // For example, a sounding note of 60 may go up to 72. At 91 or above it stays, and at 11 or
  // below it cannot go down.
  const int sounding = referenceNote() + record_.transpose;
  if (direction > 0 && sounding < 91) setTranspose(record_.transpose + 12);
  if (direction < 0 && sounding > 11) setTranspose(record_.transpose - 12);
}

void AppKeyboard::stepRadius(float* factor, int direction, float low, float high) {
  if (direction > 0 && *factor < high) *factor += 0.02f;
  if (direction < 0 && *factor > low) *factor -= 0.02f;
  play_.setRadii(record_.innerRadiusFactor, record_.outerRadiusFactor);
}

bool AppKeyboard::selectInstrument(int index) {
  const InstrumentEntry* e = sound_.catalog().entry(index);
  if (!e) return false;
  // An instrument counts as wide when its range reaches below 42 and above 95. Choosing the
  // current user instrument again while it is wide also makes it the guide.
  const bool wide = e->lowerNote < 42 && e->higherNote > 95;
  if (index == sound_.userIndex() && wide) sound_.setGuideIndex(index);
  sound_.setUserIndex(index);
  applyInstruments();
  if (play_.layout().freePlay) {
    // C++ % keeps the sign, so 14 becomes 2 and -14 becomes -2.
    record_.transpose = static_cast<int16_t>(record_.transpose % 12);
    resetFreePlay(false);
    play_.rebuildKeys(play_.layout().keyCount(), ui_);
  } else if (!play_.layout().layouts.empty()) {
    // The song's keys move by octaves into the new instrument's range, so a
    // correct note is not folded onto another one.
    setTranspose(fitTranspositionByOctaves(play_.layout().layouts.front(), record_.transpose, e->lowerNote,
                                           e->higherNote, log_));
  }
  // false only when the catalog has no entry at `index`, and then nothing has changed.
  return true;
}

}  // namespace sorvane
