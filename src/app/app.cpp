/*
 * Builds the whole application from the given devices and runs it: the constructor wires each
 * owner to the members declared before it, setup() brings them up in a fixed order, update() runs
 * each frame, and the destructor tears them down in reverse dependency order. Every input, remote
 * message or page action becomes a Command that dispatch() hands to the single owner ownerOf()
 * names. The owners share parameters_.record, text_, modes_ and ui_, and state_.running gates most
 * of the frame until the background thread's onReady hook sets it. MIDI input and OSC only queue
 * commands in remoteCommands_, which update() drains on the main thread.
 */
#include "app/app.h"

#include <ctime>

#include "app/command_owner.h"
#include "app/second_start.h"
#include "settings/config_messages.h"
#include "ui/options_page.h"

namespace sorvane {

// The initialisers read options_ rather than the parameter, which has already been moved into the
// member; this works because options_ is declared ahead of every owner. An empty userData folder
// gives the song list an empty catalog path, and with no wallClock option the song run reads
// std::time in seconds.
App::App(AppDevices& d, AppOptions options)
    : clock_(d.clock),
      g_(d.graphics),
      window_(d.window),
      log_(d.log),
      events_(d.events),
      options_(std::move(options)),
      logStream_(d.log),
      oscSource_(d.osc),
      sound_(d.clock, d.audio, options_.folders.resource, d.log.sink()),
      play_(d.clock, d.midiOut, d.midiIn, d.log.sink()),
      gaze_(d.clock, d.eyeX, d.intelliGaze, d.log.sink(), options_.folders.user),
      keyboard_(parameters_.record, play_, sound_, ui_, d.log.sink()),
      songs_(d.clock, sound_, play_, options_.folders.resource,
             options_.folders.userData.empty() ? std::string() : options_.folders.userData + "catalog",
             options_.flags.midi, d.log),
      scores_(options_.folders.user, options_.folders.resource + "times.ttf", d.log),
      songRun_(d.clock,
               AppSongRun::Peers{sound_, play_, songs_, keyboard_, modes_, parameters_.record, text_, ui_},
               d.midiOut, d.log, scores_,
               options_.wallClock ? options_.wallClock
                                  : AppSongRun::WallClock([] { return static_cast<long long>(std::time(nullptr)); }),
               [this] { pages_.resetProgress(); }),
      appWindow_(d.window, gaze_, text_, d.log.sink()),
      modeCommands_(modes_, parameters_.record, sound_, play_, gaze_, songRun_, shortcuts_, ui_),
      pages_(AppPages::Peers{d.clock, d.window, d.graphics, ui_, parameters_.record, modes_, sound_, play_, keyboard_,
                             songs_, songRun_, gaze_, appWindow_, d.log.sink(), d.events}),
      view_(AppView::Peers{d.clock, d.graphics, d.window, ui_, state_, text_, parameters_.record, modes_, shortcuts_,
                           gaze_, sound_, play_, songRun_, pages_, options_.folders.resource}),
      input_(AppInput::Peers{d.clock, d.window, ui_, state_, modes_, parameters_.record, shortcuts_, gaze_, songRun_,
                             pages_, [this](const Command& c) { dispatch(c); }}),
      myThread_(d.clock, d.log.sink()) {}

// The exit, in its fixed order.
App::~App() {
  // Reverb is switched off before the save, so the record written at exit carries it off.
  parameters_.record.reverb = false;
  if (parametersLoaded_) {
    saveParametersAtExit(parameters_, settingsFile(), logStream_);
    logStream_.flush();
  }
  // Sounding notes are silenced while the MIDI ports are still open, then the ports close.
  play_.silence();
  play_.closePorts();
  gaze_.shutdownTracker();
  // Whatever ends the program, the join need not wait for the rest of the start's load.
  sound_.cancelLoading();
  // The join comes before osc_ and the engine close, because the thread's hooks poll *osc_ and the
  // gaze and run the song clock.
  myThread_.stopAndJoin();
  if (osc_) osc_->close();
  sound_.close();  // after MyThread: nothing loads into the engine any more
  // Detaches this App, which allocateInstrumentBuffers registered as the observer of sent notes.
  play_.noteOutput().setSentObserver(nullptr);
}

// The order carries dependencies: the record must be loaded before anything applies it, osc_ is
// created in loadInstrumentCatalog before readSettingsFile opens it, controls need the settings
// text, and the background thread starts last, once every hook target exists.
void App::setup() {
  shortcuts_.clearMarkers();
  loadPersistedParameters();
  deriveDwellTimesAndGeometry();
  window_.setTitle("Sorvane");
  window_.setIcon(options_.folders.resource + "icons/sorvane.png");
  loadFonts(window_.height());
  view_.loadPictures();
  ConfigMessages scales;
  keyboard_.readScalesAndChords(options_.folders.resource, &scales);
  scales.print(logStream_);
  logStream_.flush();
  loadInstrumentCatalog();
  gaze_.resetSources();  // the mouse as source until a tracker connects
  window_.setFrameRate(30.0);
  readSettingsFile();
  createControls();
  keyboard_.resetFreePlay();
  allocateInstrumentBuffers();
  sound_.openOutput(options_.flags.asio, 512);
  connectMidiPorts();
  g_.setCircleResolution(60);
  pages_.setCalibrationLabel(gaze_.connectTracker());
  // The lost-device notice is shown when audio output is not running outside MIDI mode, or when
  // the OSC receiver failed to open.
  view_.noticeLostDevices(!sound_.output().running() && !options_.flags.midi, !oscOpened_, options_.folders.user);
  startBackgroundThread();
}

// ---- setup steps ----

std::string App::settingsFile() const {
  // An explicit settings file option wins; otherwise the name is appended directly to the user
  // folder.
  return options_.settingsFile.empty() ? options_.folders.user + kSettingsFileName : options_.settingsFile;
}

void App::loadPersistedParameters() {
  loadParametersAtStart(parameters_, settingsFile(), logStream_);
  // From here on the destructor may write the record back over the user's file.
  parametersLoaded_ = true;
  logStream_.flush();
}

// Dwell and alive times, the widgets' context, the instrument geometry.
void App::deriveDwellTimesAndGeometry() {
  pages_.followRecord();
  ui_.clock = &clock_;
  ui_.parameters = &parameters_;
  ui_.interfaceSound = &sound_.interfaceSounds();
  // The fire hook is installed only when an event sink was given, so button presses report nothing
  // otherwise.
  if (events_) ui_.onFire = [this](const std::string& name) { events_->buttonFired(nowMs(), name); };
  input_.refreshUiContext();
  // text_ has not been read yet at this point; readSettingsFile applies the parameters again once
  // it has.
  play_.applyParameters(parameters_.record, text_);
  play_.layout().computeGeometry(window_.width(), window_.height());
}

void App::loadFonts(int height) {
  std::string error;
  // A font failure is only logged; setup carries on.
  if (!g_.loadFonts(options_.folders.resource + "times.ttf", height, &error)) log_.line("Font: " + error);
}

// The OSC receiver is set up with the catalog; it listens once "settings.txt"
// has said where.
void App::loadInstrumentCatalog() {
  // osc_ must exist before readSettingsFile calls open() on it and before the pollOsc hook
  // dereferences it.
  osc_ = std::make_unique<OscReceiver>(oscSource_, gaze_.input().gazeFeed(), log_.sink());
  sound_.loadCatalog();
  sound_.mirrorUserLevel(&play_.routing().userStepper);
  // An unknown instrument name is logged, and the catalog's current user entry keeps playing.
  if (!options_.instrument.empty() && !sound_.chooseUserInstrument(options_.instrument))
    log_.line("No instrument named " + options_.instrument + " in the catalog; playing " + sound_.userEntry().name);
}

void App::readSettingsFile() {
  ConfigMessages m;
  loadLayeredTextSettings(options_.folders.resource, options_.folders.user, &text_, &m);
  m.print(logStream_);
  logStream_.flush();
  gaze_.applySettings(text_, parameters_.record);
  gaze_.seedFromCheck();
  play_.applyParameters(parameters_.record, text_);
  modeCommands_.follow(parameters_.record);
  // The address comes from the settings just read; the result feeds the lost-device notice at the
  // end of setup.
  oscOpened_ = osc_->open(text_.oscListenAddress);
}

void App::createControls() {
  play_.createNoteButtons(ui_, pages_.dwellTime(), pages_.aliveTime(), text_.buttonSelected);
  const ButtonLook look{pages_.dwellTime(), pages_.aliveTime(), text_.buttonNormal, text_.buttonSelected};
  songs_.screen().setStars([this](const std::string& song) { return scores_.stars(song); });
  songs_.setup(g_, ui_, look, [this] { keyboard_.resetFreePlay(true); },
               text_.communicationCommand.find_first_not_of(" \t") != std::string::npos);
  AdvancedPageSetup a;
  a.asioAtStart = options_.flags.asio;
  a.midiAtStart = options_.flags.midi;
  a.filterOutAfterBlink = text_.filterOutAfterBlink;
  a.midiccDistance = text_.midiccDistance;
  pages_.setup(ControlFactory(g_, ui_, look, options_.folders.resource + "icons/"), text_, a);
  play_.noteOutput().setDistanceControls(pages_.distanceControls(text_.midiccDistance));
  if (text_.fullscreenAtStart()) appWindow_.setFullscreen(true);
}

// The engine holds its buffers and reverb; here its switches and the slots.
void App::allocateInstrumentBuffers() {
  sound_.follow(parameters_.record.reverb, parameters_.record.interfaceSound, modes_.split);
  sound_.engine().setMidiOutMode(options_.flags.midi);
  sound_.bindSlots(play_.noteOutput());
  // This registration is undone in the destructor before App goes away.
  play_.noteOutput().setSentObserver(this);
  keyboard_.applyInstruments();
  // The hook calls followRecord only when it reports on; turning it off changes nothing here.
  play_.setMidiOutHooks(sound_.midiOutHooks(play_.noteOutput(), modes_, [this](bool on) {
    if (on) followRecord("MIDI controllers");
  }));
  // The device dialogs of some back-ends cannot show over a full screen.
  sound_.setStepAside([this] { appWindow_.stepAside(); });
}

void App::connectMidiPorts() {
  // The MIDI input callback only pushes a StopPlay command; update() dispatches it on the main
  // thread.
  play_.connectMidi(options_.flags.midi,
                    [this] { remoteCommands_.push(CommandKind::StopPlay, 1, CommandSource::MidiIn); });
  pages_.showMidiPorts();
}

void App::startBackgroundThread() {
  // In unthreaded runs the hooks are still installed but no thread starts; the runner calls
  // runInitialLoad() and runPass() itself.
  if (options_.flags.recordGaze) gaze_.setRecording(true);
  MyThread::Hooks hooks;
  hooks.initialLoad = [this] { loadInitialInstruments(); };
  hooks.onReady = [this] { state_.running.store(true); };
  hooks.pollGaze = [this] { gaze_.pollGaze(); };
  hooks.pollOsc = [this] { queueRemotePresses(*osc_, remoteCommands_); };
  hooks.clockPass = [this] { songRun_.clockPass(); };
  gaze_.playThrough(play_, state_.running);
  myThread_.setHooks(std::move(hooks));
  if (options_.threaded) {
    gaze_.wake(&myThread_.gazeWake());
    myThread_.startThread();
  }
}

// "Audio Guide" starts on: the guide instrument loads with the user's.
void App::loadInitialInstruments() {
  sound_.engine().setAudioGuide(modes_.audioGuide);
  sound_.initialLoad(modes_.audioGuide, options_.flags.midi);
}

// ---- commands ----

void App::dispatch(const Command& c) {
  if (events_) events_->commandHandled(nowMs(), c);
  // The event is logged before its owner handles it. App keeps FactoryReset and treats every other
  // App command as a record change named by c.text.
  switch (ownerOf(c.kind)) {
    case CommandOwner::Song: songRun_.handle(c); break;
    case CommandOwner::Keyboard: keyboard_.handle(c); break;
    case CommandOwner::Sound: sound_.handle(c); break;
    case CommandOwner::Play: play_.handle(c); break;
    case CommandOwner::Gaze: gaze_.handle(c); break;
    case CommandOwner::Modes: modeCommands_.handle(c); break;
    case CommandOwner::Pages: pages_.handle(c); break;
    case CommandOwner::Window: appWindow_.handle(c); break;
    case CommandOwner::App:
      if (c.kind == CommandKind::FactoryReset) factoryReset();
      else followRecord(c.text);
      break;
  }
}

void App::followRecord(const std::string& what) {
  const ParameterRecord& r = parameters_.record;
  pages_.followRecord();
  modeCommands_.applySelectionOptions();
  keyboard_.followRecord();
  // Velocity resets only when the changed control is the distance-to-volume option.
  if (what == OptionsPage::kDistanceToVolume) play_.resetVelocity();
  sound_.follow(r.reverb, r.interfaceSound, modes_.split);
  play_.noteOutput().setDistanceControls(pages_.distanceControls(text_.midiccDistance));
  gaze_.follow(r);
}

// The record goes back to its defaults, every control and owner follows, and
// the keyboard returns to free play.
void App::factoryReset() {
  // Pages and modes follow the new record before followRecord, and passing kDistanceToVolume makes
  // it reset velocity as well. PlayFree goes straight to songRun_, bypassing dispatch and so the
  // event log.
  parameters_.setFactoryDefaults();
  const ParameterRecord& r = parameters_.record;
  pages_.follow(r);
  modeCommands_.follow(r);
  followRecord(OptionsPage::kDistanceToVolume);
  keyboard_.setTranspose(r.transpose);
  songRun_.handle(Command{CommandKind::PlayFree, 0, CommandSource::Program, {}});
  keyboard_.resetFreePlay();
  keyboard_.chooseScaleAgain();
  log_.line("Factory reset");
}

void App::requestStop() {
  // Cancelling first lets the destructor's join return without waiting for the rest of the
  // instrument load.
  sound_.cancelLoading();
  quit();
}

std::string App::applyForwardedFlags(const std::vector<std::string>& words) {
  return applySecondStart(words, SecondStart{sound_, play_, gaze_, pages_, options_.folders.user, log_});
}

// ---- per frame ----

void App::update() {
  // The offered-target list is refilled each frame, so it starts empty here.
  if (ui_.offered) ui_.offered->clear();
  view_.measureFrameRate();
  // A zero request means no change.
  if (int fps = gaze_.takeFrameRateRequest()) window_.setFrameRate(fps);
  input_.refreshUiContext();
  gaze_.publishFrame(WindowRect{window_.positionX(), window_.positionY(), ui_.windowWidth, ui_.windowHeight},
                     window_.screenWidth(), window_.screenHeight(), static_cast<float>(window_.frameRate()),
                     state_.running.load(), modes_.helpView || modes_.interfaceSuspended);
  if (GazeRecorder* r = gaze_.recorder()) r->flush();
  // Until MyThread reports ready, only the gaze frame is published; queued remote commands wait.
  if (!state_.running.load()) return;
  gaze_.releaseWhenLost(play_);
  appWindow_.update();
  remoteCommands_.drain([this](const Command& c) { dispatch(c); });
  // With help shown or the interface suspended, remote commands are still handled but songs and
  // keys stop.
  if (modes_.helpView || modes_.interfaceSuspended) return;
  songRun_.update();
  if (songRun_.takeRecorded()) songs_.screen().refreshStars();
  songRun_.showNoteButtons(!pages_.blocksPlaying());
  play_.update(ui_, ui_.windowWidth, ui_.windowHeight);
  if (modes_.pagesStopped()) return;  // metronome view 1 shows no buttons
  pages_.show();
  CommandList posted;
  pages_.update(posted);
  // Commands posted by the pages run after the pages' update, within the same frame.
  for (const Command& c : posted.commands) dispatch(c);
  keyboard_.boundReferenceNote();
  songRun_.blockPlay(pages_.blocksPlaying());
  pages_.showMuted();
}

void App::noteSent(bool on, int channel, int note, int velocity, NoteSource source) {
  if (events_) events_->noteSent(nowMs(), on, channel, note, velocity, source);
}

// ---- input ----

void App::windowResized(int w, int h) {
  if (!resizeReloadsFonts(w, h)) return;  // minimised: keep the old fonts
  loadFonts(h);
  gaze_.input().windowResized();
}

}  // namespace sorvane
