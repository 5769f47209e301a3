#include "app/of_app.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/gui/image.h"

namespace sorvane {

ofApp::ofApp(AppContext& context)
    : ctx_(context), g_(context.graphics), myThread_(context.clock, std::cout) {}

ofApp::~ofApp() {
  switchReverbOff();
  savePersistedParameters();
  silenceMidiOut();
  closeMidiPorts();
  shutDownEyeTracker();
  stopBackgroundThread();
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
void ofApp::loadPersistedParameters() {}

// Dwell and alive times in microseconds; timers; centre-area factor 0.11; instrument geometry.
void ofApp::deriveDwellTimesAndGeometry() {}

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

// "scales.txt" into the scale list and the "semitones" button, then "chords.txt" (settings).
void ofApp::readScalesAndChords() {}

// "sounds.xml" or "sounds.txt" (sound).
void ofApp::loadInstrumentCatalog() {}

// "Options" with the current instrument's icon; semitone-circle geometry (ui, instrument).
void ofApp::createOptionsButton() {}

// Help and user melody volumes, velocity 70, neutral expression and clock values (songs).
void ofApp::setPlaybackDefaults() {}

// Push resource folder + "catalog" and list it (songs).
void ofApp::openCatalogFolder() {}

void ofApp::chooseGazeSourceAndFrameRate() {
  // `mouseIsGazeSource`, `gazePoint` at the mouse point and the dispersion factor come with the gaze sources.
  ctx_.pacer.setFrameRate(30.0);
}

// Defaults, "ASIO;ON/OFF" and the MIDI controller group, then "settings.txt" (settings, ui).
void ofApp::readSettingsFile() {}

// The background colour of "settings.txt" (default black) once the settings reader exists.
void ofApp::applyBackgroundColour() {}

// Every button, stepper and group of the screens and pages, the note ring and the
// instrument grid; full screen to the "Fullscreen" button's initial state (ui, instrument).
void ofApp::createControls() {}

// Free-play layout and semitone positions (instrument).
void ofApp::resetInstrumentToFreePlay() {}

// Per-instrument buffers and reverb taps (sound).
void ofApp::allocateInstrumentBuffers() {}

// Channels, rate, buffer size, driver interface; accompaniment time-stretching (sound).
void ofApp::fillSoundStreamSettings() {}

// The audio device menu, which opens the sound stream (sound).
void ofApp::openAudioDeviceMenu() {}

// Velocity range from the velocity sensitivity (ui).
void ofApp::setVelocityRange() {}

// List the ports, open the matching input and output ports, fill the port menu (midi).
void ofApp::connectMidiPorts() {}

void ofApp::setCircleResolution() { g_.setCircleResolution(60); }

// The 50-entry gaze history ring (gaze filter).
void ofApp::createGazeHistory() {}

// IntelliGaze first, else EyeX; the calibration button's label (gaze).
void ofApp::connectEyeTracker() {}

// "Smooth key;Velocity", note state reset, reference note from the instrument's octave (ui, instrument).
void ofApp::createSmoothVelocityButton() {}

void ofApp::startBackgroundThread() {
  MyThread::Hooks hooks;
  hooks.initialLoad = [this] { loadInitialInstruments(); };
  hooks.onReady = [this] { state_.running.store(true); };
  // pollGaze, pollOsc and clockPass are plugged in by the gaze, remote and song subsystems.
  myThread_.setHooks(std::move(hooks));
  myThread_.startThread();
}

// Interface sounds from "/Instruments/interfaceSounds.sfz", the current and guide instruments (sound).
void ofApp::loadInitialInstruments() {}

// ---- exit steps ----

// "Reverb" off, so it is always stored off (settings).
void ofApp::switchReverbOff() {}

// Write "SorvaneSettings.dat" to the user folder (settings).
void ofApp::savePersistedParameters() {}

// Note-off for all notes when "MIDI OUT" is on (midi).
void ofApp::silenceMidiOut() {}

// Close the output and input ports and drop the listener (midi).
void ofApp::closeMidiPorts() {}

// IntelliGaze or the EyeX connection, whichever is in use (gaze).
void ofApp::shutDownEyeTracker() {}

void ofApp::stopBackgroundThread() { myThread_.stopAndJoin(); }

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
  if (!state_.running.load()) return;
  if (state_.helpView) return;
  // Button logic of the open page and the per-frame expression output go here.
}

void ofApp::draw() {
  ctx_.graphics.beginFrame(ctx_.window.width(), ctx_.window.height());
  g_.clear(background_);
  if (!state_.helpView) drawStartPicture();
  // Instrument, guidance, controls and status texts go here.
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
  // The full shortcut table arrives with its own issue; these two need nothing else.
  if (!alt) return;
  if (key == 'f') ctx_.window.setFullscreen(!ctx_.window.isFullscreen());
  if (key == 'h') state_.helpView = !state_.helpView;
}

// Permanent-Alt gesture on 'a' (keyboard shortcuts).
void ofApp::keyReleased(int /*key*/, bool /*alt*/) {}

// The mouse as gaze source (gaze).
void ofApp::mouseMoved(int /*x*/, int /*y*/) {}

void ofApp::mousePressed(int /*x*/, int /*y*/, int button, bool /*alt*/) { state_.mousePressed(button); }

void ofApp::windowResized(int w, int h) {
  if (!resizeReloadsFonts(w, h)) return;  // minimised: keep the old fonts
  std::string error;
  if (!ctx_.graphics.loadFonts(fontPath(), h, &error)) std::printf("Font: %s\n", error.c_str());
  // The IntelliGaze status window is placed again here when that tracker is in use (gaze).
}

void ofApp::quit() { ctx_.window.requestClose(); }

}  // namespace sorvane
