// App: the pages. Opening and closing them on the page stack, the options
// page's instrument choice and its "Select", the persisted parameters the
// pages write, quitting, and the installer's external commands.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "platform/shell_command.h"

namespace sorvane {

void App::createPages(const ControlFactory& f) {
  const ParameterRecord& r = parameters_.record;
  mainScreen_.setup(f, scales_, chordSets_, r);
  optionsPage_.setup(f, sound_.catalog(), text_.greek == 1, text_.fullscreenButtonHidden(), parameters_.record,
                     mainScreen_);
  optionsPage_.selectEntry(sound_.userIndex());
  setOptionsIcon(sound_.userEntry());
  AdvancedPageSetup a;
  a.asioAtStart = options_.flags.asio;
  a.midiAtStart = options_.flags.midi;
  a.filterOutAfterBlink = text_.filterOutAfterBlink;
  a.calibrationLabel = calibrationLabel_;
  a.midiccDistance = text_.midiccDistance;
  advancedPage_.setup(f, a, parameters_.record);
  gazeCheckPage_.setup(f);
}

bool App::dispatchPage(const Command& c) {
  switch (c.kind) {
    case CommandKind::OpenPage:
      openPage(c.text);
      return true;
    case CommandKind::ClosePage:
      closeTopPage();
      return true;
    case CommandKind::ResetProgress:
      resetProgress();
      return true;
    case CommandKind::LoadSong:
      loadSong(c.text);
      resetProgress();
      return true;
    case CommandKind::PlayFree:
      playFree();
      resetProgress();
      return true;
    case CommandKind::SelectInstrument:
      selectInstrument(c.value);
      return true;
    case CommandKind::ConfirmOptions:
      confirmOptions();
      return true;
    case CommandKind::ParametersChanged:
      applyChangedParameters(c.text);
      return true;
    case CommandKind::Communicate:
      runExternalCommand(text_.communicationCommand, true);
      return true;
    case CommandKind::Calibrate:
      calibrate();
      return true;
    case CommandKind::Quit:
      quit();
      return true;
    case CommandKind::ToggleAdvancedPage:
      toggleAdvancedPage();
      return true;
    case CommandKind::FactoryReset:
      factoryReset();
      return true;
    default:
      return false;
  }
}

Page* App::pageNamed(const std::string& name) {
  if (name == CatalogScreen::kName) return &songs_.screen();
  if (name == OptionsPage::kName) return &optionsPage_;
  if (name == AdvancedPage::kName) return &advancedPage_;
  if (name == GazeCheckPage::kName) return &gazeCheckPage_;
  return nullptr;
}

void App::openPage(const std::string& name) {
  Page* page = pageNamed(name);
  if (!page) {
    log_.line("No page named " + name);
    return;
  }
  if (page == &optionsPage_) {
    instrumentAtOpen_ = sound_.userIndex();
    guideAtOpen_ = sound_.guideIndex();
  }
  play_.allNotesOff();
  pages_.push(page, ui_);
  resetProgress();
  if (events_) events_->pageOpened(nowMs(), page->name());
}

void App::closeTopPage() { closePage(pages_.top()); }

// Alt+X: the advanced page over whatever is open, or away again.
void App::toggleAdvancedPage() {
  if (pages_.isOpen(&advancedPage_)) {
    closePage(&advancedPage_);
  } else {
    openPage(AdvancedPage::kName);
  }
}

void App::closePage(Page* page) {
  if (!page || !pages_.isOpen(page) || pages_.onlyBase()) return;
  pages_.remove(page, ui_);
  resetProgress();
  if (events_) events_->pageOpened(nowMs(), pages_.top()->name());
}

// Every button's progress starts afresh for two frames after a page changes.
void App::resetProgress() { progressResetUntil_ = clock_.micros() + 2 * window_.framePeriodMicros(); }

void App::quit() { window_.requestClose(); }

void App::requestStop() {
  sound_.cancelLoading();
  quit();
}

void App::selectInstrument(int index) {
  const InstrumentEntry* e = sound_.catalog().entry(index);
  if (!e) return;
  const bool wide = e->lowerNote < 42 && e->higherNote > 95;
  if (index == sound_.userIndex() && wide) sound_.setGuideIndex(index);
  sound_.setUserIndex(index);
  applyInstruments();
  loadAnimalPictures(*e);
  if (play_.layout().freePlay) {
    parameters_.record.transpose = static_cast<int16_t>(parameters_.record.transpose % 12);
    resetInstrumentToFreePlay();
    play_.rebuildKeys(play_.layout().keyCount(), ui_);
  } else if (!play_.layout().layouts.empty()) {
    // The song's keys move by octaves into the new instrument's range, so a
    // correct note is not folded onto another one.
    setTranspose(fitTranspositionByOctaves(play_.layout().layouts.front(), parameters_.record.transpose,
                                           e->lowerNote, e->higherNote, [this](const std::string& l) { log_.line(l); }));
  }
  mainScreen_.parametersPage.transpose.setValue(parameters_.record.transpose);
  optionsPage_.selectEntry(index);
  resetProgress();
  setOptionsIcon(*e);
}

void App::setOptionsIcon(const InstrumentEntry& e) {
  DwellButton& options = mainScreen_.optionsButton();
  options.iconSelected = options.iconNotSelected = e.iconPath.empty() ? ImageHandle{} : g_.loadImage(e.iconPath);
}

// "animals.sfz" shows a picture per note; a missing one repeats the one before.
void App::loadAnimalPictures(const InstrumentEntry& e) {
  if (e.soundfont != "animals.sfz" || !view_.animalPictures.empty()) return;
  ImageHandle last;
  for (int note = e.lowerNote; note <= e.higherNote; ++note) {
    ImageHandle img = g_.loadImage(folders_.resource + "icons/Animal_" + std::to_string(note) + ".png");
    if (img.loaded()) last = img;
    view_.animalPictures.push_back(last);
  }
}

// "Select" on the options page: close it (and the advanced page over it) and
// load what changed, unless the notes go to the MIDI port.
void App::confirmOptions() {
  closePage(pages_.isOpen(&advancedPage_) ? static_cast<Page*>(&advancedPage_) : nullptr);
  closePage(&optionsPage_);
  const bool midiOut = play_.routing().midiOut.load();
  if (midiOut) return;
  if (sound_.userIndex() != instrumentAtOpen_) {
    const int stepper = sound_.reloadUser(false);
    if (stepper >= 0) {
      play_.routing().userStepper.store(stepper);
      mainScreen_.volumePage.user.setValue(static_cast<float>(stepper));
    }
  }
  if (sound_.guideIndex() != guideAtOpen_ && modes_.audioGuide) sound_.reloadGuide(false);
}

// The controllers chosen in the MIDI controller group receive the gaze
// distance; at setup too, so the menu's start state holds from the first note.
void App::applyDistanceControls() {
  std::vector<DistanceControl> controls;
  const auto& b = advancedPage_.midiControllers.buttons;
  for (size_t i = 0; i < b.size(); ++i) {
    if (!b[i].selected) continue;
    DistanceControl d;
    d.aftertouch = i == 0;
    if (i > 0 && i - 1 < text_.midiccDistance.size()) d.controller = text_.midiccDistance[i - 1];
    controls.push_back(d);
  }
  play_.noteOutput().setDistanceControls(std::move(controls));
}

// A control wrote the persisted record: everything derived from it follows.
void App::applyChangedParameters(const std::string& what) {
  const ParameterRecord& r = parameters_.record;
  dwellTimeUs_ = static_cast<uint32_t>(r.dwellTime) * 100000u;
  aliveTimeUs_ = static_cast<uint32_t>(r.buttonAliveTime) * 100000u;
  play_.applySelectionOptions(r, optionsPage_.chords.selected, advancedPage_.powerChords.selected);
  {
    auto hold = play_.selector().lock();
    LayoutParams& p = play_.layout().params;
    p.innerFactor = r.innerRadiusFactor;
    p.outerFactor = r.outerRadiusFactor;
    p.semitonesRadius = static_cast<int>(std::lround(r.semitonesRadiusFactor * 10.0f));
    if (p.rotated != r.circleRotated) play_.layout().setRotated(r.circleRotated);
  }
  if (what == optionsPage_.distanceToVolume.name) {
    play_.selector().currentVelocity.store(70);
    play_.selector().targetVelocity.store(70);
  }
  AudioEngine& e = sound_.engine();
  e.setReverb(r.reverb);
  e.setInterfaceSounds(r.interfaceSound);
  e.setSplit(advancedPage_.split.selected);
  applyDistanceControls();
  gaze_.input().filter().setFixationSamples(r.gazeResponsiveness);
  gaze_.input().filter().setIgnoreAfterBlink(r.ignoreSamplesAfterBlink);
}

// IntelliGaze calibrates itself; otherwise the installer's command does it.
void App::calibrate() {
  window_.setFullscreen(false);
  if (gaze_.input().calibrate()) {
    state_.reapplyFullscreen = true;
    return;
  }
  runExternalCommand(text_.calibrateCommand, false);
}

// The installer's command lines run through the shell while the window
// steps aside; whatever they do, the program carries on.
void App::runExternalCommand(const std::string& commandLine, bool minimise) {
  window_.setFullscreen(false);
  if (minimise) window_.minimise();
  const size_t first = commandLine.find_first_not_of(" \t");
  if (first == std::string::npos) {
    log_.line("No command set in settings.txt");
  } else {
    const std::string line = commandLine.substr(first);
    const ShellResult r = runShellCommand(line);
    if (!r.started) {
      log_.line("Could not start the command: " + line);
    } else if (r.exitStatus != 0) {
      log_.line("The command ended with status " + std::to_string(r.exitStatus) + ": " + line);
    }
  }
  if (minimise) window_.raiseAndRestore();
  state_.reapplyFullscreen = true;
}

}  // namespace sorvane
