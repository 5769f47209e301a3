// App: the mixer and the keyboard geometry, changed by the main screen's
// steppers and by the shortcuts (which set the same steppers).
#include <algorithm>

#include "app/app.h"
#include "settings/scales_file.h"
#include "ui/scale_list.h"

namespace sorvane {

namespace {

// A shortcut moves its stepper by one step; the stepper keeps the bounds.
int stepped(ValueStepper& s, int direction) {
  s.setValue(static_cast<float>(s.value + direction * s.step));
  return s.value;
}

}  // namespace

bool App::dispatchControl(const Command& c) {
  VolumePage& volume = mainScreen_.volumePage;
  ParametersPage& params = mainScreen_.parametersPage;
  const bool freePlay = play_.layout().freePlay;
  switch (c.kind) {
    case CommandKind::MasterVolumeStep:
      setLevel(AppSound::Level::Master, stepped(volume.master, c.value));
      return true;
    case CommandKind::MasterVolumeSet:
      setLevel(AppSound::Level::Master, c.value);
      return true;
    case CommandKind::UserVolumeStep:
      setLevel(AppSound::Level::User, stepped(volume.user, c.value));
      return true;
    case CommandKind::UserVolumeSet:
      setLevel(AppSound::Level::User, c.value);
      return true;
    case CommandKind::HelpVolumeStep:
      setLevel(AppSound::Level::Help, stepped(volume.help, c.value));
      return true;
    case CommandKind::HelpVolumeSet:
      setLevel(AppSound::Level::Help, c.value);
      return true;
    case CommandKind::MetronomeVolumeStep:
      setLevel(AppSound::Level::Metronome, stepped(volume.metronome, c.value));
      return true;
    case CommandKind::MetronomeVolumeSet:
      setLevel(AppSound::Level::Metronome, c.value);
      return true;
    case CommandKind::AccompanimentVolumeStep:
      setLevel(AppSound::Level::Accompaniment, stepped(volume.accompaniment, c.value));
      return true;
    case CommandKind::AccompanimentVolumeSet:
      setLevel(AppSound::Level::Accompaniment, c.value);
      return true;
    case CommandKind::TransposeStep:
      setTranspose(stepped(params.transpose, c.value));
      return true;
    case CommandKind::TransposeSet:
      setTranspose(c.value);
      return true;
    case CommandKind::KeyCountStep: {
      if (!freePlay) return true;
      const int n = play_.layout().keyCount();
      const int top = keyCountLimit(1000);
      if ((c.value > 0 && n < top) || (c.value < 0 && n > 1)) {
        params.size.setValue(static_cast<float>(n + c.value));
        setKeyCount(params.size.value);
      }
      return true;
    }
    case CommandKind::KeyCountSet:
      setKeyCount(c.value);
      return true;
    case CommandKind::FirstNoteStep: {
      const int f = parameters_.record.firstNote;
      if (freePlay && ((c.value > 0 && f < 6) || (c.value < 0 && f > 0))) {
        params.firstNote.setValue(static_cast<float>(f + c.value));
        setFirstNote(f + c.value);
      }
      return true;
    }
    case CommandKind::FirstNoteSet:
      setFirstNote(c.value);
      return true;
    case CommandKind::ScaleChosen:
      chooseScale(c.value);
      return true;
    case CommandKind::SemitonesSet:
      setSemitones(c.value != 0);
      return true;
    case CommandKind::OctaveStep:
      stepOctave(c.value);
      return true;
    case CommandKind::MuteSet:
      play_.routing().muted.store(c.value != 0);
      return true;
    case CommandKind::InnerRadiusStep:
      stepInnerRadius(c.value);
      return true;
    case CommandKind::OuterRadiusStep:
      stepOuterRadius(c.value);
      return true;
    case CommandKind::RotateCircle: {
      auto hold = play_.selector().lock();
      play_.layout().rotateQuarter();
      return true;
    }
    default:
      return false;
  }
}

// A level reaches the mixer, the guide and the song clock through AppSound;
// the User level also scales the velocities sent to the MIDI port.
void App::setLevel(AppSound::Level level, int value) {
  sound_.setLevel(level, value);
  if (level == AppSound::Level::User) play_.routing().userStepper.store(sound_.level(level));
}

// The volume page shows the levels, whoever changed them (a stepper, a key,
// an instrument load, a song's drum track).
void App::showLevels() {
  VolumePage& v = mainScreen_.volumePage;
  v.master.value = sound_.level(AppSound::Level::Master);
  v.user.value = sound_.level(AppSound::Level::User);
  v.help.value = sound_.level(AppSound::Level::Help);
  v.metronome.value = sound_.level(AppSound::Level::Metronome);
  v.accompaniment.value = sound_.level(AppSound::Level::Accompaniment);
}

const KeyLayout& App::currentScale() const {
  static const KeyLayout major = builtInMajorScale();
  if (scales_.empty()) return major;
  return scales_[static_cast<size_t>(std::clamp(scaleIndex_, 0, static_cast<int>(scales_.size()) - 1))];
}

// While a scale is chosen, N stays below its key count minus 8; a chord set
// has one key per chord, so N stays within its chord count.
int App::keyCountLimit(int keys) const {
  int top = NoteLayout::sizeLimit(static_cast<int>(currentScale().offsets.size()));
  if (chordSetIndex_ >= 0) top = static_cast<int>(chordSets_[static_cast<size_t>(chordSetIndex_)].chords.size());
  return std::max(1, std::min(keys, top));
}

int App::referenceNote() {
  const KeyLayout* l = play_.layout().current();
  return l ? l->root : 60;
}

// One transposition for the keys, the guide, the MIDI accompaniment (read by
// the song clock from the layout) and the recorded accompaniment's pitch.
void App::setTranspose(int t) {
  parameters_.record.transpose = static_cast<int16_t>(std::clamp(t, -127, 127));
  play_.setTranspose(parameters_.record.transpose);
  play_.allNotesOff();
  Accompaniment& audio = sound_.engine().accompaniment();
  if (songRun_.hasSong() && audio.loaded()) audio.setPitchFromTransposition(parameters_.record.transpose);
}

void App::setKeyCount(int keys) {
  const int n = keyCountLimit(keys);
  if (n != keys) mainScreen_.parametersPage.size.setValue(static_cast<float>(n));
  if (chordSetIndex_ < 0) parameters_.record.numberOfKeys = n;
  play_.rebuildKeys(n, ui_);
}

void App::setFirstNote(int firstNote) {
  parameters_.record.firstNote = static_cast<int16_t>(std::clamp(firstNote, 0, 6));
  if (chordSetIndex_ >= 0) return;
  {
    auto hold = play_.selector().lock();
    NoteLayout& l = play_.layout();
    l.params.firstNote = parameters_.record.firstNote;
    l.rebuildFreePlayLayout(currentScale().offsets, sound_.userEntry().octave);
    l.updateSemitoneMarks(currentScale().semitonesAllowed);
  }
  play_.rebuildKeys(play_.layout().keyCount(), ui_);
}

void App::chooseScale(int listIndex) {
  const ScaleListChoice choice = scaleListChoice(listIndex, static_cast<int>(scales_.size()));
  if (choice.isChordSet) {
    if (choice.index < 0 || choice.index >= static_cast<int>(chordSets_.size())) return;
    chordSetIndex_ = choice.index;
    // A chord set has no semitone keys: the toggle and the stored value follow.
    parameters_.record.semitonesShown = false;
    mainScreen_.parametersPage.semitones.selected = false;
    std::vector<LayoutChord> chords;
    for (const Chord& ch : chordSets_[static_cast<size_t>(choice.index)].chords) chords.push_back({ch.name, ch.notes});
    {
      auto hold = play_.selector().lock();
      play_.layout().applyChordSet(chords);
    }
    play_.rebuildKeys(play_.layout().keyCount(), ui_);
    mainScreen_.parametersPage.size.setValue(static_cast<float>(play_.layout().keyCount()));
    return;
  }
  chordSetIndex_ = -1;
  scaleIndex_ = choice.index;
  // A newly chosen scale starts without semitone keys.
  parameters_.record.semitonesShown = false;
  mainScreen_.parametersPage.semitones.selected = false;
  {
    auto hold = play_.selector().lock();
    NoteLayout& l = play_.layout();
    l.chordSet.clear();
    l.params.semitonesOn = false;
    l.rebuildFreePlayLayout(currentScale().offsets, sound_.userEntry().octave);
    l.updateSemitoneMarks(currentScale().semitonesAllowed);
  }
  setKeyCount(parameters_.record.numberOfKeys);
}

void App::setSemitones(bool on) {
  parameters_.record.semitonesShown = on;
  auto hold = play_.selector().lock();
  play_.layout().params.semitonesOn = on;
  play_.layout().updateSemitoneMarks(currentScale().semitonesAllowed);
}

// The sounding reference (root + transpose) keeps an octave of room.
void App::stepOctave(int direction) {
  const int sounding = referenceNote() + parameters_.record.transpose;
  if (direction > 0 && sounding < 91) setTranspose(parameters_.record.transpose + 12);
  if (direction < 0 && sounding > 11) setTranspose(parameters_.record.transpose - 12);
  mainScreen_.parametersPage.transpose.setValue(parameters_.record.transpose);
}

void App::stepInnerRadius(int direction) {
  ParameterRecord& r = parameters_.record;
  if (direction > 0 && r.innerRadiusFactor < r.outerRadiusFactor - 0.1f) r.innerRadiusFactor += 0.02f;
  if (direction < 0 && r.innerRadiusFactor > 0.02f) r.innerRadiusFactor -= 0.02f;
  auto hold = play_.selector().lock();
  play_.layout().params.innerFactor = r.innerRadiusFactor;
}

void App::stepOuterRadius(int direction) {
  ParameterRecord& r = parameters_.record;
  if (direction > 0 && r.outerRadiusFactor < 2.5f) r.outerRadiusFactor += 0.02f;
  if (direction < 0 && r.outerRadiusFactor > r.innerRadiusFactor + 0.1f) r.outerRadiusFactor -= 0.02f;
  auto hold = play_.selector().lock();
  play_.layout().params.outerFactor = r.outerRadiusFactor;
}

// Reference note + transpose stays a MIDI note.
void App::boundReferenceNote() {
  const int ref = referenceNote();
  const int t = parameters_.record.transpose;
  if (ref + t < 0) setTranspose(-ref);
  if (ref + t > 127) setTranspose(127 - ref);
}

}  // namespace sorvane
