/*
 * Keeps the page stack and moves state between the pages and the components that own it. `handle`
 * opens and closes pages by name and turns the options page's choices into instrument reloads.
 * Each frame, `show` copies levels, modes, keyboard values and the song run into the controls;
 * `update` and `draw` then touch only the top page. Opening or closing a page restarts every
 * button's progress for two frames, and opening one also stops all notes. The dwell and alive
 * times live here in microseconds, and buttons hold their addresses, so `followRecord` reaches
 * every button at once.
 */
#include "app/app_pages.h"

#include <algorithm>
#include <cmath>

#include "ui/label.h"

namespace sorvane {

AppPages::AppPages(Peers peers) : p_(std::move(peers)) {}

void AppPages::followRecord() {
  // The record counts in tenths of a second: a dwellTime of 10 becomes 1000000 µs.
  dwellTimeUs_ = static_cast<uint32_t>(p_.record.dwellTime) * 100000u;
  aliveTimeUs_ = static_cast<uint32_t>(p_.record.buttonAliveTime) * 100000u;
}

void AppPages::setup(const ControlFactory& f, const TextSettings& text, const AdvancedPageSetup& advanced) {
  main_.setup(f, p_.keyboard.scales(), p_.keyboard.chordSets(), p_.record);
  // The options page is given the main screen, so the main screen is set up first.
  options_.setup(f, p_.sound.catalog(), text.greek == 1, text.fullscreenButtonHidden(), p_.record, main_);
  advanced_.setup(f, advanced, p_.record);
  gazeCheck_.setup(f);
  // The base page is never removed by `close`.
  stack_.setBase(&main_);
  // Comes after the options page's setup, because it selects the entry in that page's grid.
  showInstrument();
}

void AppPages::showMidiPorts() {
  advanced_.setMidiPorts(p_.play.midiPorts().entries, p_.play.midiPorts().selected, p_.ui);
}

void AppPages::setCalibrationLabel(const std::string& label) { advanced_.calibrate.label = prepareLabel(label); }

void AppPages::forwardedFlags(bool asio, bool midi) {
  if (asio) advanced_.asio.selected = true;
  if (midi) advanced_.midiLocked = true;
}

void AppPages::handle(const Command& c) {
  switch (c.kind) {
    case CommandKind::OpenPage:
      open(c.text);
      break;
    case CommandKind::ClosePage:
      close(stack_.top());
      break;
    case CommandKind::ResetProgress:
      resetProgress();
      break;
    case CommandKind::ToggleAdvancedPage:  // Alt+X: over whatever is open, or away again
      if (stack_.isOpen(&advanced_)) {
        close(&advanced_);
      } else {
        open(AdvancedPage::kName);
      }
      break;
    case CommandKind::SelectInstrument:
      // An index that names no instrument leaves the progress and the icon as they were.
      if (!p_.keyboard.selectInstrument(c.value)) break;
      resetProgress();
      showInstrument();
      break;
    case CommandKind::ConfirmOptions:
      confirmOptions();
      break;
    default:
      break;
  }
}

Page* AppPages::pageNamed(const std::string& name) {
  // The catalog screen belongs to AppSongs; the other pages are members here.
  if (name == CatalogScreen::kName) return &p_.songs.screen();
  if (name == OptionsPage::kName) return &options_;
  if (name == AdvancedPage::kName) return &advanced_;
  if (name == GazeCheckPage::kName) return &gazeCheck_;
  return nullptr;
}

void AppPages::open(const std::string& name) {
  Page* page = pageNamed(name);
  if (!page) {
    p_.log("No page named " + name);
    return;
  }
  if (page == &options_) {
    // Remembered so that `confirmOptions` reloads only the instruments changed while this page was
    // open.
    instrumentAtOpen_ = p_.sound.userIndex();
    guideAtOpen_ = p_.sound.guideIndex();
  }
  // Nothing keeps sounding under a page that covers the keyboard.
  p_.play.allNotesOff();
  stack_.push(page, p_.ui);
  resetProgress();
  if (p_.events) p_.events->pageOpened(p_.clock.millis(), page->name());
}

void AppPages::close(Page* page) {
  // Does nothing for null, for a page not on the stack, or when only the base remains.
  if (!page || !stack_.isOpen(page) || stack_.onlyBase()) return;
  stack_.remove(page, p_.ui);
  resetProgress();
  // The page now on top is reported as the one opened.
  if (p_.events) p_.events->pageOpened(p_.clock.millis(), stack_.top()->name());
}

void AppPages::resetProgress() {
  // Two frame periods from now: at a 16667 µs period, progress stays reset for about 33 ms.
  progressResetUntil_ = p_.clock.micros() + 2 * p_.window.framePeriodMicros();
}

bool AppPages::progressReset() const { return p_.clock.micros() < progressResetUntil_; }

// "Select" on the options page: close it (and the advanced page over it) and
// load what changed, unless the notes go to the MIDI port.
void AppPages::confirmOptions() {
  // The advanced page may lie over the options page, so it is closed first.
  if (stack_.isOpen(&advanced_)) close(&advanced_);
  close(&options_);
  // With MIDI OUT on the notes go to the port, so no sampler is reloaded.
  if (p_.play.routing().midiOut.load()) return;
  AppSound& sound = p_.sound;
  if (sound.userIndex() != instrumentAtOpen_) sound.reloadUser(false);
  // A changed guide is loaded only while the audio guide is on; otherwise `setAudioGuide` loads it
  // when the guide is turned on.
  if (sound.guideIndex() != guideAtOpen_ && p_.modes.audioGuide) sound.reloadGuide(false);
}

void AppPages::follow(const ParameterRecord& r) {
  advanced_.follow(r);
  options_.follow(r);
  main_.parametersPage.follow(r);
  // The mute button goes back to its start place at the left edge, halfway down.
  main_.muteButton().centreX = 0.06f;
  main_.muteButton().centreY = 0.5f;
  close(&p_.songs.screen());
}

// The options button shows the user instrument's icon.
void AppPages::showInstrument() {
  const InstrumentEntry& e = p_.sound.userEntry();
  options_.selectEntry(p_.sound.userIndex());
  DwellButton& button = main_.optionsButton();
  // An entry without an icon path gets an empty image, clearing any previous icon.
  button.iconSelected = button.iconNotSelected = e.iconPath.empty() ? ImageHandle{} : p_.graphics.loadImage(e.iconPath);
  // `show` compares against this, so the grid and icon are redone only when the user instrument
  // changes.
  shownInstrument_ = p_.sound.userIndex();
}

void AppPages::show() {
  const AppSound& sound = p_.sound;
  VolumePage& v = main_.volumePage;
  v.master.value = sound.level(AppSound::Level::Master);
  v.user.value = sound.level(AppSound::Level::User);
  v.help.value = sound.level(AppSound::Level::Help);
  v.metronome.value = sound.level(AppSound::Level::Metronome);
  v.accompaniment.value = sound.level(AppSound::Level::Accompaniment);
  const KeyboardModes& m = p_.modes;
  advanced_.flashing.selected = m.flashing;
  advanced_.clickWithMouse.selected = m.clickWithMouse;
  advanced_.split.selected = m.split;
  advanced_.powerChords.selected = m.powerChords;
  options_.chords.selected = m.chords;
  options_.setFullscreen(p_.appWindow.fullscreen());
  advanced_.recordGaze.selected = p_.gaze.recording();
  advanced_.midiOut.selected = p_.play.routing().midiOut.load();
  showMuted();
  if (sound.userIndex() != shownInstrument_) showInstrument();
  // The device list is rebuilt only when the sound side reports a new menu version, not every
  // frame.
  if (sound.deviceMenuVersion() != shownDeviceMenu_) {
    shownDeviceMenu_ = sound.deviceMenuVersion();
    advanced_.setAudioDevices(sound.output().menuLabels(), sound.output().selectedIndex(), p_.ui);
  }
  ParametersPage& params = main_.parametersPage;
  params.transpose.setValue(p_.record.transpose);
  params.firstNote.setValue(p_.record.firstNote);
  params.semitones.selected = p_.record.semitonesShown;
  // The size stepper follows the key count only in free play; a song's keys leave it as it is.
  if (p_.play.layout().freePlay) params.size.setValue(static_cast<float>(p_.play.layout().keyCount()));
  showMainScreen();
}

void AppPages::showMainScreen() {
  const AppSongRun& songRun = p_.songRun;
  const AppKeyboard& keyboard = p_.keyboard;
  const ParameterRecord& r = p_.record;
  MainScreenState& s = main_.state;
  s.freePlay = p_.play.layout().freePlay;
  s.songLoaded = !p_.songs.loadedSong().empty();
  const SongSnapshot& run = songRun.snapshot();
  // A song counts as playing only when it is loaded and the run reports stopPlay.
  s.playing = s.songLoaded && run.stopPlay;
  s.playingWithRhythm = s.playing && run.mode == ExerciseMode::PlayWithRhythm;
  s.paused = run.paused;
  // Hiding buttons is offered only for a loaded song practised without rhythm, and not in slave
  // mode.
  s.hideButtonsOffered = s.songLoaded && run.mode == ExerciseMode::PracticeWithoutRhythm && !p_.modes.slaveMode;
  s.scaleSelected = keyboard.scaleSelected();
  s.semitonesAllowed = keyboard.semitonesAllowed();
  s.referenceNote = keyboard.referenceNote();
  s.transpose = r.transpose;
  s.practiceMode = run.mode;
  s.songControlsLocked = run.controlsLocked;
  // The accompaniment level matters only with something to accompany.
  SongLoad& load = p_.songs.loader();
  s.hasAccompaniment = s.songLoaded && (load.song().accompanimentPresent || !load.song().tracks.empty() ||
                                        p_.sound.engine().accompaniment().loaded());
  // Tempo shows the song's tempo itself, whatever changed it (its own
  // buttons, Alt+1/q, the song's tempo map); its buttons step it by 5.
  if (s.songLoaded) main_.songControls.tempo.value = std::clamp(static_cast<int>(std::lround(run.tempo)), 0, 500);
  // Progress shows the session's value and steps by the notes per step.
  ValueStepper& progress = main_.songControls.progress;
  progress.value = run.progressValue;
  // The same 1..15 clamp that NotesPerStepSet applies when it stores the value.
  progress.step = std::clamp(r.notesPerStep, 1, 15);
  PracticeSettingsState& practice = p_.songs.screen().practice;
  practice.mode = run.mode;
  practice.visualGuide = p_.modes.visualGuide;
  practice.audioGuide = p_.modes.audioGuide;
  practice.silenceErrors = p_.play.routing().silenceErrors.load();
  practice.transpose = r.transpose;
  practice.notesPerStep = r.notesPerStep;
}

void AppPages::update(CommandList& posted) {
  // The gaze check runs every frame and is told whether its page is open.
  p_.gaze.runCheck(gazeCheck_, stack_.isOpen(&gazeCheck_));
  // Only the top page's controls react; pages below it stay still.
  stack_.top()->update(p_.ui, posted);
}

void AppPages::draw(Graphics& g) const { stack_.top()->draw(g, p_.ui); }

std::vector<DistanceControl> AppPages::distanceControls(const std::vector<int>& midiccDistance) const {
  std::vector<DistanceControl> controls;
  const auto& b = advanced_.midiControllers.buttons;
  // Button 0 stands for aftertouch; button i > 0 takes controller midiccDistance[i-1] when that
  // exists, and otherwise keeps DistanceControl's default. With buttons 0 and 2 selected and {1,
  // 7}, the result is an aftertouch entry followed by controller 7.
  for (size_t i = 0; i < b.size(); ++i) {
    if (!b[i].selected) continue;
    DistanceControl d;
    d.aftertouch = i == 0;
    if (i > 0 && i - 1 < midiccDistance.size()) d.controller = midiccDistance[i - 1];
    controls.push_back(d);
  }
  return controls;
}

}  // namespace sorvane
