/*
 * Builds and runs the advanced settings page. setup creates every button, stepper and list from a
 * ControlFactory and the start-up settings, then follow copies the persisted ParameterRecord into
 * them. Each frame, update reads the controls in a fixed order: the close button, the audio or
 * MIDI half, the toggles, then the steppers. For whatever fired, it writes the record through the
 * pointer kept by setup and posts a command to the CommandSink. draw paints the same audio or MIDI
 * half that update reads, so hidden controls neither react nor show. setup must run before update,
 * because the toggles dereference the stored record.
 */
#include "ui/advanced_page.h"

#include <algorithm>

#include "settings/persisted_parameters.h"
#include "ui/gaze_check_page.h"
#include "ui/label.h"

namespace sorvane {

namespace {

// The reset button shows this label when idle; while a reset is armed, kResetAgain replaces it
// until the confirmation lapses or completes.
constexpr const char* kFactoryReset = "Factory Reset";
constexpr const char* kResetAgain = "one more time\nto factory Reset";

void postValue(CommandSink& out, CommandKind kind, int value) { out.post(kind, value); }

void postChanged(CommandSink& out, const std::string& what) { out.post(CommandKind::ParametersChanged, what); }

ButtonGroup column(float x, float y, float length, bool framed) {
  ButtonGroup g;
  g.init(x, y, length, true, framed);
  return g;
}

}  // namespace

// Doubles or halves, then clamps: 512 up gives 1024, 1024 up gives 2048 clamped to 1024, and 24
// down gives 12 raised to 16.
int stepBufferSize(int frames, int direction) {
  return std::clamp(direction > 0 ? frames * 2 : frames / 2, 16, 1024);
}
// Whichever stepper moved yields: outer 5 with inner 6 becomes 8, and coupledInner turns inner 10
// with outer 11 into 9.
int coupledOuter(int outer, int inner) { return std::max(outer, inner + 2); }
int coupledInner(int inner, int outer) { return std::min(inner, outer - 2); }

// Keeps a pointer to the record; update writes into it, so the record must outlive the page and
// setup must come first.
void AdvancedPage::setup(const ControlFactory& f, const AdvancedPageSetup& s, ParameterRecord& r) {
  record_ = &r;
  ButtonSpec sel{"Select", 0.93f, 0.12f, 0.11f, "correct.png"};
  sel.momentary = true;
  sel.sound = 2;
  select = f.button(sel);
  select.colorNormal = f.look().selected;
  asio = f.button({"ASIO;ON/OFF", 0.07f, 0.12f, 0.11f});
  asio.selected = s.asioAtStart;
  midiOut = f.button({"MIDI OUT", 0.2f, 0.12f, 0.11f});
  midiOut.selected = s.midiAtStart;
  // With MIDI on at start the button is locked: updateAudioOrMidi never updates it, so it stays
  // on.
  midiLocked = s.midiAtStart;
  auto small = [&](const char* text, float x, float y) { return f.button({text, x, y, 0.08f}); };
  replay = small("Replay Same Note ON/OFF", 0.67f, 0.1f);
  factoryReset = small(kFactoryReset, 0.67f, 0.27f);
  factoryReset.momentary = true;
  split = small("Split;User Right;Help Left", 0.67f, 0.44f);
  rotate = small("Rotate -90\xEF\xBF\xBD", 0.8f, 0.1f);
  // Its name stays as stored in locked-button lists; the label shows the
  // degree sign the font has, not the replacement character.
  rotate.label = prepareLabel("Rotate -90\xC2\xB0");
  shortLine = small("short Line", 0.8f, 0.27f);
  flashing = small("Flashing;Visual Help", 0.8f, 0.44f);
  third = small("3rd", 0.315f, 0.12f);
  fifth = small("5th", 0.315f, 0.28f);
  seventh = small("7th", 0.315f, 0.44f);
  powerChords = small("Power;Chords", 0.42f, 0.1f);
  clickWithMouse = small("Click;with Mouse", 0.42f, 0.27f);
  clickWithMouse.clickOnly = true;
  lyrics = small("Lyrics;on Notes", 0.42f, 0.44f);
  dwellNotes = small("Dwell Time;Notes", 0.54f, 0.27f);
  blinkFilter = small(("Ignore " + std::to_string(s.filterOutAfterBlink) + "ms;after Blink").c_str(), 0.54f, 0.44f);
  recordGaze = f.button({"Record;Gaze", 0.37f, 0.57f, 0.075f});
  recordGaze.selected = s.recordingGaze;
  ButtonSpec check{"Gaze;Check", 0.475f, 0.565f, 0.075f};  // between the toggles and the steppers, clear of both
  check.momentary = true;
  gazeCheck = f.button(check);
  CycleButtonSetup n;
  n.centreX = 0.54f;
  n.centreY = 0.1f;
  n.size = 0.08f;
  n.dwellTime = f.look().dwellTime;
  n.aliveTime = f.look().aliveTime;
  n.color = f.look().normal;
  n.options = {"Notation;OFF", "Notation;DoReMi", "Notation;ABC"};
  // Clamped to the three options, so a stored index out of range shows as option 0 or 2.
  n.index = std::clamp(r.notation, 0, 2);
  n.soundNumber = 1;
  notation.init(n, f.ui());
  selectSound = f.button({"Select Sound;ON/OFF", 0.4f, 0.88f, 0.11f});
  selectSound.hidden = true;
  ButtonSpec cal{s.calibrationLabel, 0.07f, 0.88f, 0.11f};
  cal.momentary = true;
  calibrate = f.button(cal);
  smoothVelocity = f.button({"Smooth key;Velocity", 0.2f, 0.88f, 0.11f});

  // Template for device list entries. It must be set before setAudioDevices and setMidiPorts
  // below, because fillColumn copies it for each label.
  deviceStyle_ = f.button({"", 0, 0, 0.08f});
  setAudioDevices(s.audioDevices, s.audioDevice, f.ui());
  midiControllers = column(0.07f, 0.12f, 0.5f, true);
  // Independent, so several controllers can be on at once and a press never turns the others off.
  midiControllers.independent = true;
  midiControllers.add(f.button({"cc;Aftertouch", 0, 0, 0.08f}), f.ui());
  // "cc;Aftertouch" starts off, every "midicc_distance" controller on.
  for (int cc : s.midiccDistance) {
    ButtonSpec b{"cc" + std::to_string(cc), 0, 0, 0.08f};
    b.selected = true;
    midiControllers.add(f.button(b), f.ui());
    // The button keeps its controller number in starCount.
    midiControllers.buttons.back().starCount = cc;
  }
  // Passing -1 skips fillColumn's select, but add has already selected the first port, if there is
  // one.
  setMidiPorts(s.midiPorts, -1, f.ui());

  // Plus and minus share an x, with plus at y 0.71 and minus at 0.9. The starting values given
  // below are replaced by follow, which sets all seven of these steppers.
  auto stepper = [&](const char* caption, float x, float size, int value, int lo, int hi) {
    StepperSpec st;
    st.caption = caption;
    st.plusX = st.minusX = x;
    st.plusY = 0.71f;
    st.minusY = 0.9f;
    st.size = size;
    st.value = value;
    st.minimum = lo;
    st.maximum = hi;
    return f.stepper(st);
  };
  outer = stepper("Outer Radius", 0.9475f, 0.09f, 11, 0, 20);
  inner = stepper("Inner Radius", 0.8425f, 0.09f, 6, 0, 15);
  semitones = stepper("Semitones Radius", 0.7375f, 0.09f, 10, 5, 20);
  alive = stepper("Button Alive;x 100 ms", 0.6325f, 0.09f, 15, 5, 40);
  dwell = stepper("dwell Time;x 100 ms", 0.5275f, 0.09f, 10, 1, 20);
  velocity = stepper("velocity;sensitivity", 0.4225f, 0.09f, 2, 1, 3);
  responsiveness = stepper("Gaze Responsiveness;low value->high respons.", 0.3175f, 0.09f, 2, 2, 6);
  // Placed apart from the others and started at the setup value rather than the record; follow
  // never sets it.
  StepperSpec b;
  b.caption = "bufferSize";
  b.plusX = b.minusX = 0.2f;
  b.plusY = 0.4f;
  b.minusY = 0.6f;
  b.size = 0.1f;
  b.value = s.bufferSize;
  b.minimum = 16;
  b.maximum = 1024;
  bufferSize = f.stepper(b);
  follow(r);
  // The steppers start at the record's values: nothing to report.
  for (ValueStepper* st : {&outer, &inner, &semitones, &alive, &dwell, &velocity, &responsiveness})
    st->pendingChange = false;
  // The page starts with the reset disarmed and the idle label showing.
  resetConfirm_.cancel();
  factoryReset.label = prepareLabel(kFactoryReset);
}

void AdvancedPage::setAudioDevices(const std::vector<std::string>& labels, int selected, const UiContext& ui) {
  fillColumn(audioDevices, 0.07f, 0.35f, labels, selected, ui);
}

void AdvancedPage::setMidiPorts(const std::vector<std::string>& labels, int selected, const UiContext& ui) {
  fillColumn(midiPorts, 0.2f, 0.35f, labels, selected, ui);
}

// Rebuilds the list from scratch: clear empties it and sets selectedIndex to 0, and init
// re-creates the frame with length 0.4. Each entry copies deviceStyle_, takes its text as label,
// name and full text, and is locked when the persisted parameters contain that name. An
// out-of-range selected keeps add's choice of the first entry; an empty list stays empty with
// index 0.
void AdvancedPage::fillColumn(ButtonGroup& group, float x, float y, const std::vector<std::string>& labels,
                              int selected, const UiContext& ui) {
  group.clear();
  group.init(x, y, 0.4f, true, true);
  for (const std::string& l : labels) {
    DwellButton b = deviceStyle_;
    b.label = prepareLabel(l);
    b.name = b.fullText = l;
    b.locked = ui.parameters && ui.parameters->containsName(l);
    group.add(b, ui);
  }
  if (selected >= 0 && selected < static_cast<int>(group.buttons.size())) group.select(selected);
}

// Radius factors are stored as tenths, so 0.6 shows as 6 on the inner stepper. ASIO, MIDI out,
// split, power chords, the gaze recorder and the buffer size are not in the record, and follow
// leaves them as they are.
void AdvancedPage::follow(const ParameterRecord& r) {
  replay.selected = r.replaySameNote;
  rotate.selected = r.circleRotated;
  shortLine.selected = r.shortGuideLine;
  flashing.selected = r.flashingVisualHelp;
  third.selected = r.addThird;
  fifth.selected = r.addFifth;
  seventh.selected = r.addSeventh;
  clickWithMouse.selected = r.clickWithMouse;
  lyrics.selected = r.lyricsOnNotes;
  dwellNotes.selected = r.dwellTimeForNotes;
  blinkFilter.selected = r.ignoreSamplesAfterBlink;
  selectSound.selected = r.interfaceSound;
  smoothVelocity.selected = r.smoothKeyVelocity;
  notation.setIndex(std::clamp(r.notation, 0, 2));
  outer.setValue(r.outerRadiusFactor * 10);
  inner.setValue(r.innerRadiusFactor * 10);
  semitones.setValue(r.semitonesRadiusFactor * 10);
  alive.setValue(static_cast<float>(r.buttonAliveTime));
  dwell.setValue(static_cast<float>(r.dwellTime));
  velocity.setValue(static_cast<float>(r.velocitySensitivity));
  responsiveness.setValue(static_cast<float>(r.gazeResponsiveness));
}

// The controls are read in this order every frame; a ClosePage from Select does not stop the rest
// from being read in the same frame.
void AdvancedPage::update(UiContext& ui, CommandSink& out) {
  select.update(ui);
  if (select.fired) out.post(CommandKind::ClosePage);
  updateAudioOrMidi(ui, out);
  updateToggles(ui, out);
  updateSteppers(ui, out);
}

void AdvancedPage::updateAudioOrMidi(UiContext& ui, CommandSink& out) {
  // Only the half that draw shows is read: with MIDI out on, the ASIO, device and buffer controls
  // ignore input.
  if (midiOut.selected) {
    midiControllers.update(ui);
    if (midiControllers.changed) postChanged(out, "MIDI controllers");
  } else {
    asio.update(ui);
    if (asio.fired) postValue(out, CommandKind::AudioInterfaceSet, asio.selected);
    audioDevices.update(ui);
    if (audioDevices.changed) postValue(out, CommandKind::AudioDeviceChosen, audioDevices.selectedIndex);
    // The plus and minus buttons are updated directly instead of the stepper, because the buffer
    // steps by doubling rather than by one. If both fire, plus wins: 256 becomes 512, and 512 is
    // posted.
    bufferSize.plus.update(ui);
    bufferSize.minus.update(ui);
    const int direction = bufferSize.plus.fired ? 1 : bufferSize.minus.fired ? -1 : 0;
    if (direction != 0) {
      bufferSize.value = stepBufferSize(bufferSize.value, direction);
      postValue(out, CommandKind::BufferSizeSet, bufferSize.value);
    }
  }
  if (!midiLocked) {
    midiOut.update(ui);
    if (midiOut.fired) {
      // setup always adds that entry first, so front() is never taken from an empty group.
      if (midiOut.selected) midiControllers.buttons.front().selected = false;  // "cc;Aftertouch" off
      postValue(out, CommandKind::MidiOutSet, midiOut.selected);
    }
  }
}

void AdvancedPage::updateToggles(UiContext& ui, CommandSink& out) {
  ParameterRecord& r = *record_;
  auto toggle = [&](DwellButton& b, bool* field) { updateToggle(b, field, ui, out); };
  toggle(dwellNotes, &r.dwellTimeForNotes);
  notation.update(ui);
  if (notation.changed) {
    r.notation = notation.optionIndex;
    postChanged(out, "notation");
  }
  toggle(blinkFilter, &r.ignoreSamplesAfterBlink);
  toggle(replay, &r.replaySameNote);
  toggle(shortLine, &r.shortGuideLine);
  toggle(rotate, &r.circleRotated);
  // Inner, outer and semitones radius come here in the page's order.
  const int64_t now = ui.clock ? ui.clock->millis() : 0;
  // Inner is read first and kept 2 below the current outer: stepped to 10 with outer 11 it becomes
  // 9, stored as 0.9. Without a clock the stamp is 0, so radiusPreview then holds only while the
  // caller's time is under 2000 ms.
  inner.update(ui);
  if (inner.changed) {
    inner.value = coupledInner(inner.value, outer.value);
    r.innerRadiusFactor = static_cast<float>(inner.value) * 0.1f;
    radiusChangedMs_ = now;
    postChanged(out, "Inner Radius");
  }
  // Outer is then kept 2 above the possibly new inner: stepped down to 7 with inner 6, it becomes
  // 8. Either radius change restarts the preview.
  outer.update(ui);
  if (outer.changed) {
    outer.value = coupledOuter(outer.value, inner.value);
    r.outerRadiusFactor = static_cast<float>(outer.value) * 0.1f;
    radiusChangedMs_ = now;
    postChanged(out, "Outer Radius");
  }
  // Semitones radius is not coupled to the others and does not start the preview.
  semitones.update(ui);
  if (semitones.changed) {
    r.semitonesRadiusFactor = static_cast<float>(semitones.value) * 0.1f;
    postChanged(out, "Semitones Radius");
  }
  updateFactoryReset(ui, out);
  split.update(ui);
  if (split.fired) postValue(out, CommandKind::SplitSet, split.selected);
  // MIDI ports react only when MIDI out is on, matching draw.
  if (midiOut.selected) {
    midiPorts.update(ui);
    if (midiPorts.changed) postValue(out, CommandKind::MidiPortChosen, midiPorts.selectedIndex);
  }
  toggle(third, &r.addThird);
  toggle(fifth, &r.addFifth);
  toggle(seventh, &r.addSeventh);
  powerChords.update(ui);
  if (powerChords.fired) postValue(out, CommandKind::PowerChordsSet, powerChords.selected);
}

// A toggle that writes its field of the record.
void AdvancedPage::updateToggle(DwellButton& b, bool* field, UiContext& ui, CommandSink& out) {
  // On the frame the button fires, the command is ParametersChanged named by the button.
  b.update(ui);
  if (!b.fired) return;
  *field = b.selected;
  postChanged(out, b.name);
}

// A toggle whose session value a shortcut also switches: the record keeps the
// page's choice, and the same command as the shortcut switches the session.
void AdvancedPage::toggleSession(DwellButton& b, bool* field, CommandKind kind, UiContext& ui, CommandSink& out) {
  // Only kind is posted, with no value and no ParametersChanged.
  b.update(ui);
  if (!b.fired) return;
  *field = b.selected;
  out.post(kind);
}

// A reset takes two presses. The first, when fire reports Armed, lights the button and asks for
// one more press. A press for which fire reports any other step posts FactoryReset and restores
// the idle label.
void AdvancedPage::updateFactoryReset(UiContext& ui, CommandSink& out) {
  const int64_t now = ui.clock ? ui.clock->millis() : 0;
  // A lapsed confirmation restores the idle look before this frame's press is read.
  if (resetConfirm_.lapsed(now)) {
    factoryReset.selected = false;
    factoryReset.label = prepareLabel(kFactoryReset);
  }
  factoryReset.update(ui);
  if (!factoryReset.fired) return;
  if (resetConfirm_.fire(now) == Confirmation::Step::Armed) {
    factoryReset.selected = true;
    factoryReset.label = kResetAgain;
  } else {
    factoryReset.selected = false;
    factoryReset.label = prepareLabel(kFactoryReset);
    out.post(CommandKind::FactoryReset);
  }
}

// Each row pairs a stepper with its int field. A change is stored as the stepper value as it
// stands (alive and dwell count in 100 ms, per their captions) and posted under the stepper's
// label.
void AdvancedPage::updateSteppers(UiContext& ui, CommandSink& out) {
  ParameterRecord& r = *record_;
  struct Row {
    ValueStepper* stepper;
    int32_t* field;
  };
  const Row rows[] = {{&dwell, &r.dwellTime},
                      {&alive, &r.buttonAliveTime},
                      {&velocity, &r.velocitySensitivity},
                      {&responsiveness, &r.gazeResponsiveness}};
  for (const Row& row : rows) {
    row.stepper->update(ui);
    if (!row.stepper->changed) continue;
    *row.field = row.stepper->value;
    postChanged(out, row.stepper->label);
  }
  auto toggle = [&](DwellButton& b, bool* field) { updateToggle(b, field, ui, out); };
  // Stored for the next start, and switched for this session like Alt+k.
  toggleSession(clickWithMouse, &r.clickWithMouse, CommandKind::ToggleClickWithMouse, ui, out);
  toggle(lyrics, &r.lyricsOnNotes);
  toggle(smoothVelocity, &r.smoothKeyVelocity);
  calibrate.update(ui);
  if (calibrate.fired) out.post(CommandKind::Calibrate);
  toggleSession(flashing, &r.flashingVisualHelp, CommandKind::ToggleFlashing, ui, out);
  toggle(selectSound, &r.interfaceSound);
  recordGaze.update(ui);
  if (recordGaze.fired) postValue(out, CommandKind::GazeRecorderSet, recordGaze.selected);
  gazeCheck.update(ui);
  if (gazeCheck.fired) out.post(CommandKind::OpenPage, std::string(GazeCheckPage::kName));
}

// Draws the same audio or MIDI half that update reads. MIDI out, the toggles and the seven record
// steppers always show; bufferSize shows only in the audio half.
void AdvancedPage::draw(Graphics& g, const UiContext& ui) const {
  select.draw(g, ui);
  if (midiOut.selected) {
    midiControllers.draw(g, ui);
    midiPorts.draw(g, ui);
  } else {
    asio.draw(g, ui);
    audioDevices.draw(g, ui);
    bufferSize.draw(g, ui);
  }
  midiOut.draw(g, ui);
  for (const DwellButton* b : {&dwellNotes, &blinkFilter, &replay, &shortLine, &rotate, &factoryReset, &split,
                               &third, &fifth, &seventh, &powerChords, &clickWithMouse, &lyrics, &smoothVelocity,
                               &calibrate, &flashing, &selectSound, &recordGaze, &gazeCheck})
    b->draw(g, ui);
  notation.draw(g, ui);
  for (const ValueStepper* s : {&inner, &outer, &semitones, &dwell, &alive, &velocity, &responsiveness})
    s->draw(g, ui);
}

}  // namespace sorvane
