#include "app/of_app.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/gui/image.h"
#include "settings/config_messages.h"
#include "settings/scales_file.h"

namespace sorvane {

ofApp::ofApp(AppContext& context)
    : ctx_(context),
      g_(context.graphics),
      sound_(context.clock, audioDevice_, context.folders.resource),
      play_(context.clock),
      gaze_(context.clock),
      songs_(context.clock, sound_, play_, context.folders.resource, context.flags.midi),
      myThread_(context.clock, std::cout) {}

ofApp::~ofApp() {
  switchReverbOff();
  savePersistedParameters();
  silenceMidiOut();
  closeMidiPorts();
  shutDownEyeTracker();
  stopBackgroundThread();
  closeAudio();
}

void ofApp::setup() {
  clearShortcutMarkers();
  computeFolderStrings();
  resetExpressionValues();
  loadPersistedParameters();
  deriveDwellTimesAndGeometry();
  setWindowTitle();
  loadFonts();
  storeApplicationPointer();
  loadSharedIcons();
  readScalesAndChords();
  loadInstrumentCatalog();
  createOptionsButton();
  setPlaybackDefaults();
  openCatalogFolder();
  chooseGazeSourceAndFrameRate();
  readSettingsFile();
  applyBackgroundColour();
  createControls();
  resetInstrumentToFreePlay();
  allocateInstrumentBuffers();
  fillSoundStreamSettings();
  openAudioDeviceMenu();
  setVelocityRange();
  connectMidiPorts();
  setCircleResolution();
  createGazeHistory();
  connectEyeTracker();
  createSmoothVelocityButton();
  startBackgroundThread();
}

// ---- setup steps ----

// Permanent-Alt first-press marker and metronome-to-MIDI flag (keyboard shortcuts).
void ofApp::clearShortcutMarkers() {}

void ofApp::computeFolderStrings() { folders_ = ctx_.folders; }

// Permanent Alt off, vibrato controller 1, smoothed velocity 70, aftertouch 0 (note selection).
void ofApp::resetExpressionValues() { startMillis_ = ctx_.clock.millis(); }

// Read "SorvaneSettings.dat" from the user folder, or apply the factory defaults (settings).
void ofApp::loadPersistedParameters() {
  loadParametersAtStart(parameters_, folders_.user + kSettingsFileName, std::cout);
}

// Dwell and alive times in microseconds; timers; centre-area factor 0.11; instrument geometry.
void ofApp::deriveDwellTimesAndGeometry() {
  const ParameterRecord& r = parameters_.record;
  dwellTimeUs_ = static_cast<uint32_t>(r.dwellTime) * 100000u;
  aliveTimeUs_ = static_cast<uint32_t>(r.buttonAliveTime) * 100000u;
  ui_.clock = &ctx_.clock;
  ui_.parameters = &parameters_;
  ui_.interfaceSound = &sound_.interfaceSounds();
  refreshUiContext();
  play_.applyParameters(r, text_);
  play_.layout().computeGeometry(ctx_.window.width(), ctx_.window.height());
}

void ofApp::setWindowTitle() { ctx_.window.setTitle("Sorvane"); }

void ofApp::loadFonts() {
  std::string error;
  if (!ctx_.graphics.loadFonts(fontPath(), ctx_.window.height(), &error)) {
    std::printf("Font: %s\n", error.c_str());
  }
}

// Widgets receive the click and interface-sound switches through their
// context rather than a global application pointer: nothing to store.
void ofApp::storeApplicationPointer() {}

void ofApp::loadSharedIcons() {
  // The shared button icons are loaded here by the screens when they arrive.
  int screenH = ctx_.window.height();
  startPicture_ = g_.loadImage(folders_.resource + "icons/sorvane.png", static_cast<int>(0.865 * screenH));
  logo_ = g_.loadImage(folders_.resource + "icons/logo.png", static_cast<int>(0.25 * screenH));
}

// "scales.txt", then "chords.txt"; the scale list and the "semitones" button
// belong to the parameters page.
void ofApp::readScalesAndChords() {
  ConfigMessages m;
  loadScales(folders_.resource, &scales_, &m);
  loadChords(folders_.resource, &chordSets_, &m);
  m.print(std::cout);
}

void ofApp::loadInstrumentCatalog() { sound_.loadCatalog(); }

// "Options" with the current instrument's icon; semitone-circle geometry (ui, instrument).
void ofApp::createOptionsButton() {}

// Help and user melody volumes, velocity 70, neutral expression and clock values (songs).
void ofApp::setPlaybackDefaults() {}

// The catalog folder is listed when its page is built with the controls.
void ofApp::openCatalogFolder() {}

void ofApp::chooseGazeSourceAndFrameRate() {
  gaze_.resetSources();
  ctx_.pacer.setFrameRate(30.0);
}

// The "ASIO;ON/OFF" button and the controller group belong to the advanced
// page; the ASIO start flag is used directly when the stream opens.
void ofApp::readSettingsFile() {
  ConfigMessages m;
  loadTextSettings(folders_.resource, &text_, &m);
  m.print(std::cout);
  gaze_.applySettings(text_, parameters_.record);
  play_.applyParameters(parameters_.record, text_);
}

void ofApp::applyBackgroundColour() { background_ = text_.backgroundColor; }

// Every button, stepper and group of the screens and pages, the note ring and the
// instrument grid; full screen to the "Fullscreen" button's initial state (ui, instrument).
void ofApp::createControls() {
  play_.createNoteButtons(ui_, &dwellTimeUs_, &aliveTimeUs_, text_.buttonSelected);
  SongLook look{&dwellTimeUs_, &aliveTimeUs_, text_.buttonNormal, text_.buttonSelected};
  songs_.setup(g_, ui_, look, [this] {
    resetInstrumentToFreePlay();
    play_.rebuildKeys(parameters_.record.numberOfKeys, ui_);
  });
  if (text_.fullscreenAtStart()) ctx_.window.setFullscreen(true);
}

// Free play starts on the first scale, in the user instrument's octave.
void ofApp::resetInstrumentToFreePlay() {
  const InstrumentEntry& e = sound_.userEntry();
  play_.resetFreePlay(scales_.empty() ? builtInMajorScale() : scales_.front(), e.octave, e.lowerNote,
                      e.higherNote, parameters_.record);
}

// The engine holds its buffers and reverb; here its switches and the slots.
void ofApp::allocateInstrumentBuffers() {
  AudioEngine& e = sound_.engine();
  e.setReverb(parameters_.record.reverb);
  e.setInterfaceSounds(parameters_.record.interfaceSound);
  e.setMidiOutMode(ctx_.flags.midi);
  sound_.bindSlots(play_.noteOutput());
}

// 48,000 Hz stereo, 4 buffers, 512 frames: AudioOutput keeps these.
void ofApp::fillSoundStreamSettings() {}

void ofApp::openAudioDeviceMenu() { sound_.openOutput(ctx_.flags.asio, 512); }

// Note selection derives the range from the sensitivity on every note.
void ofApp::setVelocityRange() {}

void ofApp::connectMidiPorts() { play_.connectMidi(ctx_.flags.midi); }

void ofApp::setCircleResolution() { g_.setCircleResolution(60); }

// The gaze filter owns its 50-entry history ring.
void ofApp::createGazeHistory() {}

void ofApp::connectEyeTracker() { calibrationLabel_ = gaze_.connectTracker(); }

// "Smooth key;Velocity", note state reset, reference note from the instrument's octave (ui, instrument).
void ofApp::createSmoothVelocityButton() {}

void ofApp::startBackgroundThread() {
  MyThread::Hooks hooks;
  hooks.initialLoad = [this] { loadInitialInstruments(); };
  hooks.onReady = [this] { state_.running.store(true); };
  hooks.pollGaze = [this] { gaze_.pollGaze(); };
  // pollOsc and clockPass are plugged in by the remote and song subsystems.
  gaze_.setCallbacks([this] { return state_.running.load(); },
                     [this] { play_.selectNotes(gaze_.gazePoint()); });
  myThread_.setHooks(std::move(hooks));
  myThread_.startThread();
}

// "Audio Guide" starts off; it belongs to the options page.
void ofApp::loadInitialInstruments() {
  const int userStepper = sound_.initialLoad(false, ctx_.flags.midi);
  if (userStepper >= 0) play_.routing().userStepper.store(userStepper);
}

// ---- exit steps ----

void ofApp::switchReverbOff() { parameters_.record.reverb = false; }

void ofApp::savePersistedParameters() {
  saveParametersAtExit(parameters_, folders_.user + kSettingsFileName, std::cout);
}

void ofApp::silenceMidiOut() { play_.silence(); }

void ofApp::closeMidiPorts() { play_.closePorts(); }

void ofApp::shutDownEyeTracker() { gaze_.shutdownTracker(); }

void ofApp::stopBackgroundThread() { myThread_.stopAndJoin(); }

// After MyThread: nothing loads into the engine any more.
void ofApp::closeAudio() { sound_.close(); }

// ---- per frame ----

void ofApp::beforeFrame() {
  if (ctx_.stopRequested && ctx_.stopRequested()) quit();
  if (ctx_.instance && ctx_.instance->pollRaise()) ctx_.window.raiseAndRestore();
}

void ofApp::update() {
  if (state_.reapplyFullscreen) {
    // The "Fullscreen" button's state is re-applied here once the controls exist.
    state_.reapplyFullscreen = false;
  }
  if (int fps = gaze_.takeFrameRateRequest()) ctx_.pacer.setFrameRate(fps);
  refreshUiContext();
  gaze_.publishFrame(ui_.windowWidth, ui_.windowHeight, static_cast<float>(ctx_.pacer.frameRate()),
                     state_.running.load(), state_.helpView);
  if (!state_.running.load()) return;
  if (state_.helpView) return;
  play_.update(ui_, ui_.windowWidth, ui_.windowHeight);
  if (songs_.update(ui_)) progressResetUntil_ = ctx_.clock.micros() + 2 * ctx_.pacer.periodMicros();
  blockPlayWhilePageOpen();
  // No song is wired yet: a "Stop/Play" request from the MIDI input is dropped.
  play_.playRequest().store(false);
}

// An open page takes the gaze: the keyboard plays nothing meanwhile.
void ofApp::blockPlayWhilePageOpen() {
  NoteSelector& selector = play_.selector();
  if (selector.context.playBlocked == songs_.pageOpen()) return;
  auto hold = selector.lock();
  selector.context.playBlocked = songs_.pageOpen();
}

void ofApp::refreshUiContext() {
  ui_.windowWidth = ctx_.window.width();
  ui_.windowHeight = ctx_.window.height();
  const GazePoint p = gaze_.gazePoint();
  ui_.gazePoint = {p.x, p.y};
  ui_.mouseIsGazeSource = gaze_.input().mouseIsGazeSource();
  ui_.lastGazeSampleTime = static_cast<int64_t>(gaze_.input().lastGazeSampleTime());
  ui_.mouseClicked = state_.mouseClicked;
  // Alt + click locks a button: the real Alt key of that click only, never permanent Alt.
  ui_.altHeld = state_.mouseClicked && clickWithAlt_;
  ui_.clickWithMouse = parameters_.record.clickWithMouse;
  ui_.interfaceSoundOn = parameters_.record.interfaceSound;
  ui_.progressReset = ctx_.clock.micros() < progressResetUntil_;
}

void ofApp::draw() {
  ctx_.graphics.beginFrame(ctx_.window.width(), ctx_.window.height());
  g_.clear(background_);
  if (!state_.running.load()) {
    drawStartPicture();
    drawLoadingBar();
    return;
  }
  if (state_.helpView) return;
  fillViewState();
  if (songs_.pageOpen()) {
    g_.clear(background_);
    songs_.draw(g_, ui_);
    play_.drawOverlays(g_, view_);
    gaze_.input().hideStatusWindowForPage();
  } else {
    play_.draw(g_, ui_, view_);
    songs_.draw(g_, ui_);
    play_.drawOverlays(g_, view_);
    gaze_.input().checkGazePresence(g_);
  }
  play_.drawInactiveMessage(g_, view_);
}

void ofApp::fillViewState() {
  for (int i = 0; i < 12; ++i) view_.colours.pitch[i] = text_.noteColors[static_cast<size_t>(i)];
  view_.colours.background = background_;
  view_.oldColor = text_.oldColor == 1;
  view_.hideNotUsedNotes = text_.hideNotUsedNotes == 1;
  const int notation = parameters_.record.notation;
  view_.notation = notation >= 0 && notation <= 2 ? static_cast<Notation>(notation) : Notation::DoReMi;
  view_.distanceToVolume = parameters_.record.distanceControlsVolume;
  const GazePoint p = gaze_.gazePoint();
  view_.gaze = {p.x, p.y};
  view_.modes.forceMouse = gaze_.input().forceMouse();
  view_.modes.clickWithMouse = parameters_.record.clickWithMouse;
  view_.showGazeCircle = text_.gazeCircleOnStart == 1 || view_.modes.forceMouse;
  view_.logo = logo_;
  view_.buttonColour = text_.buttonSelected;
  view_.diagnostics.frameRate = static_cast<float>(ctx_.pacer.frameRate());
  view_.diagnostics.gazeFrameRate = gaze_.input().gazeFrameRate();
  view_.diagnostics.dispersionFactor = gaze_.input().dispersionFactor();
  view_.diagnostics.masterVolume = sound_.engine().masterGain();
  view_.diagnostics.bufferSize = sound_.output().bufferSize();
  view_.diagnostics.sampleRate = AudioEngine::kSampleRate;
}

void ofApp::afterDraw() {
  state_.endOfDraw();
  ++framesDrawn_;
  if (!ctx_.screenshotPath.empty() && framesDrawn_ == ctx_.screenshotFrames) {
    writeScreenshot();
    quit();
  }
}

void ofApp::drawStartPicture() {
  float w = static_cast<float>(g_.width()), h = static_cast<float>(g_.height());
  g_.setColor(Color(255, 255, 255));
  for (const ImageHandle* img : {&startPicture_, &logo_}) {
    if (img->loaded()) {
      g_.image(*img, (w - img->width) / 2, (h - img->height) / 2, float(img->width), float(img->height));
    }
  }
}

// Under the start picture until MyThread has loaded the instruments.
void ofApp::drawLoadingBar() {
  const float w = static_cast<float>(g_.width()), h = static_cast<float>(g_.height());
  const float barW = 0.4f * w, barH = 0.012f * h, x = (w - barW) / 2, y = 0.95f * h;
  const float done = static_cast<float>(sound_.loadProgress());
  g_.setColor(Color(80, 80, 80));
  g_.setFill(true);
  g_.rect(x, y, barW, barH);
  g_.setColor(text_.buttonSelected);
  g_.rect(x, y, barW * done, barH);
}

void ofApp::writeScreenshot() {
  std::string error;
  if (ctx_.graphics.readFrame().savePng(ctx_.screenshotPath, &error)) {
    screenshotWritten_ = true;
    tellTerminal("sorvane: wrote " + ctx_.screenshotPath);
  } else {
    tellTerminal("sorvane: " + error);
  }
}

void ofApp::tellTerminal(const std::string& line) const {
  std::string text = line + "\n";
  ssize_t n = ::write(ctx_.terminalFd, text.data(), text.size());
  (void)n;
}

// ---- input ----

void ofApp::keyPressed(int key, bool alt) {
  // The full shortcut table arrives with its own issue; these need nothing else.
  if (!alt) return;
  if (key == 'f') ctx_.window.setFullscreen(!ctx_.window.isFullscreen());
  if (key == 'h') state_.helpView = !state_.helpView;
  GazeInput& gaze = gaze_.input();
  if (key == 'm') gaze.toggleForceMouse();
  if (key == '<' || key == '>') gaze.stepFixationSamples(key == '<' ? -1 : 1);
  if (key == 'b' || key == 'g') gaze.stepDispersionFactor(key == 'b' ? -1 : 1);
}

// Permanent-Alt gesture on 'a' (keyboard shortcuts).
void ofApp::keyReleased(int /*key*/, bool /*alt*/) {}

void ofApp::mouseMoved(int x, int y) {
  ui_.mouse = {static_cast<float>(x), static_cast<float>(y)};
  gaze_.input().mouseMoved(static_cast<float>(x), static_cast<float>(y));
}

void ofApp::mousePressed(int x, int y, int button, bool alt) {
  if (button == 0) {
    // A click without a move event before it still lands where it was made.
    ui_.mouse = {static_cast<float>(x), static_cast<float>(y)};
    clickWithAlt_ = alt;
  }
  state_.mousePressed(button);
}

void ofApp::windowResized(int w, int h) {
  if (!resizeReloadsFonts(w, h)) return;  // minimised: keep the old fonts
  std::string error;
  if (!ctx_.graphics.loadFonts(fontPath(), h, &error)) std::printf("Font: %s\n", error.c_str());
  gaze_.input().windowResized();
}

void ofApp::quit() { ctx_.window.requestClose(); }

}  // namespace sorvane
