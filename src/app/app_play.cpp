/*
 * Owns the key layout, the note selector, the note output and the routing, and changes them on the
 * main thread. Layout and selection options change only while `selector_.lock()` is held. The
 * routing's atomics are set with plain stores. Setters that move the keys call `refreshGuideSpan`,
 * so the guide's span atomics follow the layout. Changes to key count or layout rebuild the note
 * buttons after the lock is released. The MIDI output port is chosen once and held open only while
 * MIDI OUT is on or a song is loaded. `blockPlay`, `update` and `draw` run every frame.
 */
#include "app/app_play.h"

#include <cmath>
#include <string>

namespace sorvane {

// The output is wired to the routing, the selector to the layout and output, and the buttons and
// view to the layout and selector.
AppPlay::AppPlay(Clock& clock, MidiOutput& midiOut, MidiInput& midiIn, LogLine log)
    : output_(clock, routing_),
      selector_(clock, layout_, output_),
      noteButtons_(layout_, selector_),
      view_(layout_, selector_),
      midiOut_(midiOut),
      midiIn_(midiIn),
      log_(std::move(log)) {}

void AppPlay::applyParameters(const ParameterRecord& r, const TextSettings& text) {
  // The lock is held for the whole copy, so no other holder of it sees a half-applied set.
  auto hold = selector_.lock();
  LayoutParams& p = layout_.params;
  p.outerFactor = r.outerRadiusFactor;
  p.innerFactor = r.innerRadiusFactor;
  // The factor is stored in tenths: 1.25 gives lround(12.5) = 13.
  p.semitonesRadius = static_cast<int>(std::lround(r.semitonesRadiusFactor * 10.0f));
  p.keyCount = r.numberOfKeys;
  p.firstNote = r.firstNote;
  p.transpose = r.transpose;
  p.semitonesOn = r.semitonesShown;
  p.centreFactor = 0.11f;
  p.innerRelease = text.innerRelease;
  layout_.setRotated(r.circleRotated);

  // Only the options that the record stores are copied here; chords and power chords come from
  // `applySelectionOptions`.
  copySelectionOptions(r);
  routing_.vibratoController.store(text.midiccNoteName);
  hideNotUsedNotes_ = text.hideNotUsedNotes == 1;
}

// Callers already hold the selector's lock. Options kept outside the record (chords, power chords,
// silence errors) are left untouched.
void AppPlay::copySelectionOptions(const ParameterRecord& r) {
  SelectionOptions& o = selector_.options;
  o.replay = r.replaySameNote;
  o.distanceToVolume = r.distanceControlsVolume;
  o.smoothVelocity = r.smoothKeyVelocity;
  o.third = r.addThird;
  o.fifth = r.addFifth;
  o.seventh = r.addSeventh;
  o.dwellNotes = r.dwellTimeForNotes;
  o.sensitivity = r.velocitySensitivity;
}

void AppPlay::applySelectionOptions(const ParameterRecord& r, bool chords, bool powerChords) {
  auto hold = selector_.lock();
  copySelectionOptions(r);
  // These two toggles are not stored in the record, so they are set after the record's copy.
  selector_.options.chords = chords;
  selector_.options.powerChords = powerChords;
}

void AppPlay::createNoteButtons(const UiContext& ui, const uint32_t* dwellTime, const uint32_t* aliveTime,
                                Color colour) {
  // Kept so that later rebuilds in `rebuildKeys` and `showExercise` use the same pointers and see
  // later time changes.
  dwellTime_ = dwellTime;
  aliveTime_ = aliveTime;
  buttonColour_ = colour;
  layout_.computeGeometry(ui.windowWidth, ui.windowHeight);
  noteButtons_.rebuild(ui, dwellTime, aliveTime, colour);
}

void AppPlay::setInstruments(int user, int userLow, int userHigh, int guide, int guideLow, int guideHigh) {
  routing_.userInstrument.store(user);
  routing_.userLow.store(userLow);
  routing_.userHigh.store(userHigh);
  routing_.guideInstrument.store(guide);
  routing_.guideLow.store(guideLow);
  routing_.guideHigh.store(guideHigh);
  // The selector's context changes only when the user instrument differs from its current one.
  if (selector_.context.instrument != user) selector_.changeContext([&](SelectionContext& c) { c.instrument = user; });
}

void AppPlay::setTranspose(int transpose) {
  auto hold = selector_.lock();
  layout_.params.transpose = transpose;
  refreshGuideSpan();
}

// The lowest and highest key note as they sound now: guide notes move by
// octaves so that the whole span fits the guide instrument.
void AppPlay::refreshGuideSpan() {
  // If the layout reports no span, the stored guide span stays as it was; 60 is only a starting
  // value.
  int lo = 60, hi = 60;
  if (!layout_.keySpan(layout_.keyCount(), &lo, &hi)) return;
  routing_.guideLayoutLow.store(lo);
  routing_.guideLayoutHigh.store(hi);
}

void AppPlay::rebuildKeys(int numberOfKeys, const UiContext& ui) {
  {
    auto hold = selector_.lock();
    layout_.setKeyCount(numberOfKeys);
    refreshGuideSpan();
    layout_.computeGeometry(ui.windowWidth, ui.windowHeight);
  }
  noteButtons_.rebuild(ui, dwellTime_, aliveTime_, buttonColour_);
}

void AppPlay::showExercise(const ExerciseKeyboard& k, const UiContext& ui) {
  {
    auto hold = selector_.lock();
    layout_.freePlay = false;
    layout_.layouts = k.layouts;
    layout_.currentLayout = 0;
    layout_.exerciseChords = k.chords;
    layout_.chordSet.clear();
    layout_.chordScale = k.chordScale;
    layout_.params.transpose = k.transpose;
    layout_.params.semitonesOn = k.semitonesOn;
    layout_.setKeyCount(k.keyCount);
    layout_.setRotated(k.rotated);
    layout_.keyUsed = k.keyUsed;
    // Padded to keyCount + 1 entries, or cut to that length, with missing keys counted as used: a
    // key count of 8 with 5 flags gives 9 entries, the last four true. `semitoneMark` is padded
    // the same way with 0.
    layout_.keyUsed.resize(static_cast<size_t>(layout_.keyCount()) + 1, true);
    layout_.semitoneMark = k.semitoneMark;
    layout_.semitoneMark.resize(static_cast<size_t>(layout_.keyCount()) + 1, 0);
    selector_.context.freePlay = false;
    routing_.playFree.store(false);
    refreshGuideSpan();
  }
  keySignatureSharps_ = k.keySignatureSharps;
  noteButtons_.rebuild(ui, dwellTime_, aliveTime_, buttonColour_);
}

void AppPlay::setCurrentLayout(int index) {
  auto hold = selector_.lock();
  // An index outside the layouts keeps the current one, but the span is refreshed either way.
  if (index >= 0 && index < static_cast<int>(layout_.layouts.size())) layout_.currentLayout = index;
  refreshGuideSpan();
}

void AppPlay::setKeyState(const KeyState& keys) {
  auto hold = selector_.lock();
  // An empty list leaves the current marks as they are, rather than clearing them.
  if (!keys.used.empty()) {
    layout_.keyUsed = keys.used;
    layout_.keyUsed.resize(static_cast<size_t>(layout_.keyCount()) + 1, true);
  }
  if (!keys.semitoneMarker.empty()) {
    layout_.semitoneMark.assign(keys.semitoneMarker.begin(), keys.semitoneMarker.end());
    layout_.semitoneMark.resize(static_cast<size_t>(layout_.keyCount()) + 1, 0);
  }
}

void AppPlay::resetFreePlay(const KeyLayout& scale, int instrumentOctave, int lowNote, int highNote,
                            const ParameterRecord& r) {
  keySignatureSharps_ = false;
  // Set before the lock is taken: these are not layout state.
  gazePlaying_ = true;
  auto hold = selector_.lock();
  layout_.resetFreePlay(scale.offsets, instrumentOctave, r.numberOfKeys, r.firstNote);
  layout_.updateSemitoneMarks(scale.semitonesAllowed);
  routing_.userLow.store(lowNote);
  routing_.userHigh.store(highNote);
  routing_.playFree.store(true);
  selector_.context.freePlay = true;
  refreshGuideSpan();
}

void AppPlay::connectMidi(bool midiOut, std::function<void()> onPlayRequest) {
  output_.setMidiOutput(&midiOut_);
  routing_.midiOut.store(midiOut);
  onPlayRequest_ = std::move(onPlayRequest);
  if (!midiOut_.enabled() && !midiIn_.enabled()) return;  // the ports logged why
  // The port menu comes from the output port, and `openMidiPort` later opens its selected entry.
  portMenu_ = connectMidiOutput(midiOut_, log_);
  // The port is chosen now, but held open only while MIDI OUT is on: on JACK
  // an open port is a client the server wakes every cycle.
  if (!midiOut) midiOut_.closePort();
  connectMidiInput(
      midiIn_,
      [this](const std::vector<uint8_t>& m) {
        if (handleMidiInput(m, log_) && onPlayRequest_) onPlayRequest_();
      },
      log_);
}

void AppPlay::openMidiPort(bool open) {
  if (!open) {
    midiOut_.closePort();
  } else if (portMenu_.selected >= 0 && !midiOut_.isOpen()) {
    midiOut_.openPort(portMenu_.selected);
  }
}

// The port stays open while MIDI OUT is on or a song is loaded, and closes otherwise.
void AppPlay::holdMidiPort() { openMidiPort(routing_.midiOut.load() || songLoaded_); }

void AppPlay::handle(const Command& c) {
  switch (c.kind) {
    case CommandKind::MidiOutSet:
      setMidiOut(c.value != 0);
      break;
    case CommandKind::MidiPortChosen:
      reselectMidiOutput(midiOut_, portMenu_, c.value, routing_.midiOut.load());
      break;
    case CommandKind::MuteSet:
      routing_.muted.store(c.value != 0);
      break;
    case CommandKind::SendSongMarker:  // a controller on channel 1 (115, 116)
      // Opened first, so the marker goes out even while MIDI OUT is off.
      openMidiPort(true);
      midiOut_.sendControlChange(1, c.value, 127);
      break;
    default:
      break;
  }
}

void AppPlay::setMidiOut(bool on) {
  const MidiOutHooks& h = midiOutHooks_;
  if (h.before) h.before(on);
  // The port is opened before the switch, so the output can send through it at once.
  if (on) openMidiPort(true);
  output_.switchMidiOut(on, h.releaseSamplers, h.reloadSamplers);
  if (!on) holdMidiPort();  // after the notes-off went out through it
  if (h.after) h.after(on);
}

void AppPlay::blockPlay(bool pageOpen, bool paused, bool waitingForStart) {
  std::atomic<bool>& muted = routing_.muted;
  // Acts only when paused changes. A pause mutes only if nothing has muted yet, and it remembers
  // that it did. The unpause then unmutes only what the pause muted, so a mute the player chose
  // survives a pause.
  if (paused != wasPaused_) {
    if (paused && !muted.load()) {
      muted.store(true);
      pauseMuted_ = true;
    } else if (!paused && pauseMuted_) {
      muted.store(false);
      pauseMuted_ = false;
    }
    wasPaused_ = paused;
  }
  const bool blocked = pageOpen || !gazePlaying_ || muted.load() || waitingForStart;
  // When play first becomes blocked, the selection is cleared once with `kNoGaze`, before the
  // blocked flag is set.
  if (blocked && !selector_.context.playBlocked) selectNotes(kNoGaze);
  selector_.setPlayBlocked(blocked);
}

void AppPlay::setFreePlayScale(const KeyLayout& scale, int instrumentOctave, int firstNote) {
  auto hold = selector_.lock();
  layout_.params.firstNote = firstNote;
  // A scale replaces any chord set, so the chord set is cleared before the layout is rebuilt.
  layout_.chordSet.clear();
  layout_.rebuildFreePlayLayout(scale.offsets, instrumentOctave);
  layout_.updateSemitoneMarks(scale.semitonesAllowed);
}

void AppPlay::setChordSet(const std::vector<LayoutChord>& chords) {
  auto hold = selector_.lock();
  layout_.applyChordSet(chords);
}

void AppPlay::setSemitones(bool on, bool scaleAllowsSemitones) {
  auto hold = selector_.lock();
  layout_.params.semitonesOn = on;
  layout_.updateSemitoneMarks(scaleAllowsSemitones);
}

void AppPlay::setRadii(float innerFactor, float outerFactor) {
  auto hold = selector_.lock();
  layout_.params.innerFactor = innerFactor;
  layout_.params.outerFactor = outerFactor;
}

void AppPlay::setGeometry(float innerFactor, float outerFactor, int semitonesRadius, bool rotated) {
  auto hold = selector_.lock();
  LayoutParams& p = layout_.params;
  p.innerFactor = innerFactor;
  p.outerFactor = outerFactor;
  p.semitonesRadius = semitonesRadius;
  if (p.rotated != rotated) layout_.setRotated(rotated);
}

void AppPlay::rotateQuarter() {
  auto hold = selector_.lock();
  layout_.rotateQuarter();
}

void AppPlay::setSilenceErrors(bool on) {
  // The routing flag is atomic and is stored before the lock; only the selector's option needs the
  // lock.
  routing_.silenceErrors.store(on);
  auto hold = selector_.lock();
  selector_.options.silenceErrors = on;
}

void AppPlay::resetVelocity() {
  // Both the current and the target velocity start again at 70.
  selector_.currentVelocity.store(70);
  selector_.targetVelocity.store(70);
}

void AppPlay::setFrameRate(float fps) {
  // Ignores changes of half a frame per second or less: 59.8 against 60 leaves the context as it
  // is.
  if (std::fabs(selector_.context.frameRate - fps) > 0.5f)
    selector_.changeContext([fps](SelectionContext& c) { c.frameRate = fps; });
}

NoteButtonConditions AppPlay::conditions() const {
  NoteButtonConditions c;
  c.hideNotUsedNotes = hideNotUsedNotes_;
  c.replay = selector_.options.replay;
  c.practiceMode = practiceMode_;
  c.unscoredNow = unscoredNow_;
  return c;
}

void AppPlay::update(UiContext& ui, int width, int height) {
  {
    auto hold = selector_.lock();
    // The geometry follows the given size every frame, under the lock.
    layout_.computeGeometry(width, height);
  }
  selector_.updateExpression();
  noteButtons_.place(ui);
  // "Dwell Time;Notes", and the memory game, which plays through the same buttons.
  if (selector_.dwellNotesActive() && noteButtonsOffered_) noteButtons_.update(ui, conditions());
}

void AppPlay::draw(Graphics& g, const UiContext& ui, const InstrumentViewState& s,
                   const std::function<void()>& alsoKept, const std::function<void()>& guidance) {
  // Computed once, then shared by all three button hooks.
  const NoteButtonConditions c = conditions();
  const bool dwell = selector_.dwellNotesActive();
  KeyboardHooks hooks;
  // Without dwell notes the hooks stay empty and the keyboard is drawn without buttons.
  if (dwell) {
    hooks.semitoneButtons = [&] { noteButtons_.drawSemitoneButtons(g, ui, c); };
    hooks.noteButtons = [&] { noteButtons_.drawNoteButtons(g, ui, c); };
    hooks.centreButton = [&] { noteButtons_.drawCentreButton(g, ui, c); };
  }
  // The keyboard changes only when the player moves to another key or the
  // layout, colours or song marks change: kept as pixels in between.
  g.beginCachedLayer();
  view_.drawBackground(g, s);
  // With guidance, the cached layer ends after the keyboard's base, so the guidance, the top and
  // `alsoKept` are drawn fresh each frame. Without it, the whole keyboard and `alsoKept` go into
  // the cached layer.
  if (guidance) {
    view_.drawKeyboardBase(g, s, hooks);
    g.endCachedLayer();
    guidance();
    view_.drawKeyboardTop(g, s, hooks);
    if (alsoKept) alsoKept();
    return;
  }
  view_.drawKeyboard(g, s, hooks);
  if (alsoKept) alsoKept();
  g.endCachedLayer();
}

void AppPlay::silence() {
  // Notes off are sent only while MIDI OUT is on.
  if (routing_.midiOut.load()) output_.allNotesOff();
}

void AppPlay::closePorts() {
  midiOut_.closePort();
  midiIn_.closePort();
}

}  // namespace sorvane
