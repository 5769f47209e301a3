#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/play_script.h"
#include "gaze/gaze_check.h"
#include "settings/config_messages.h"
#include "settings/scales_file.h"
#include "ui/label.h"

namespace sorvane {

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
      gaze_(d.clock, d.eyeX, d.intelliGaze, d.log.sink()),
      songs_(d.clock, sound_, play_, options_.folders.resource,
             options_.folders.userData.empty() ? std::string() : options_.folders.userData + "catalog",
             options_.flags.midi, d.log),
      scores_(options_.folders.user, options_.folders.resource + "times.ttf", d.log),
      songRun_(d.clock, sound_, play_, d.midiOut, songs_.loader().exercise(), songs_.loader().settings(),
               songs_.loader().song(), d.log, scores_,
               options_.wallClock ? options_.wallClock
                                  : AppSongRun::WallClock([] { return static_cast<long long>(std::time(nullptr)); })),
      myThread_(d.clock, d.log.sink()) {}

App::~App() {
  switchReverbOff();
  savePersistedParameters();
  silenceMidiOut();
  closeMidiPorts();
  shutDownEyeTracker();
  stopBackgroundThread();
  closeAudio();
  play_.noteOutput().setSentObserver(nullptr);
}

void App::setup() {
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
  collectDeviceNotice();
  startBackgroundThread();
}

// ---- setup steps ----

// The permanent-Alt first-press marker; the metronome-to-MIDI flag arrives with the song clock.
void App::clearShortcutMarkers() { shortcuts_.clearMarkers(); }

void App::computeFolderStrings() { folders_ = options_.folders; }

// Vibrato controller, smoothed velocity and aftertouch start neutral in note selection.
void App::resetExpressionValues() {}

void App::loadPersistedParameters() {
  loadParametersAtStart(parameters_, settingsFile(), logStream_);
  parametersLoaded_ = true;
  logStream_.flush();
}

// Dwell and alive times in microseconds, the widgets' context, the instrument geometry.
void App::deriveDwellTimesAndGeometry() {
  const ParameterRecord& r = parameters_.record;
  dwellTimeUs_ = static_cast<uint32_t>(r.dwellTime) * 100000u;
  aliveTimeUs_ = static_cast<uint32_t>(r.buttonAliveTime) * 100000u;
  ui_.clock = &clock_;
  ui_.parameters = &parameters_;
  ui_.interfaceSound = &sound_.interfaceSounds();
  if (events_) ui_.onFire = [this](const std::string& name) { events_->buttonFired(nowMs(), name); };
  refreshUiContext();
  play_.applyParameters(r, text_);
  play_.layout().computeGeometry(window_.width(), window_.height());
}

void App::setWindowTitle() {
  window_.setTitle("Sorvane");
  window_.setIcon(folders_.resource + "icons/sorvane.png");
}

void App::loadFonts() {
  std::string error;
  if (!g_.loadFonts(fontPath(), window_.height(), &error)) log_.line("Font: " + error);
}

// Widgets receive the click and interface-sound switches through their
// context rather than a global application pointer: nothing to store.
void App::storeApplicationPointer() {}

void App::loadSharedIcons() {
  const int screenH = window_.height();
  startPicture_ = g_.loadImage(folders_.resource + "icons/sorvane.png", static_cast<int>(0.865 * screenH));
  logo_ = g_.loadImage(folders_.resource + "icons/logo.png", static_cast<int>(0.25 * screenH));
  correctIcon_ = g_.loadImage(folders_.resource + "icons/correct.png");
  errorIcon_ = g_.loadImage(folders_.resource + "icons/error.png");
}

void App::readScalesAndChords() {
  ConfigMessages m;
  loadScales(folders_.resource, &scales_, &m);
  loadChords(folders_.resource, &chordSets_, &m);
  m.print(logStream_);
  logStream_.flush();
}

// The OSC receiver is set up with the catalog; it listens once "settings.txt"
// has said where.
void App::loadInstrumentCatalog() {
  osc_ = std::make_unique<OscReceiver>(oscSource_, gaze_.input().gazeFeed(), log_.sink());
  sound_.loadCatalog();
  if (!options_.instrument.empty() && !sound_.chooseUserInstrument(options_.instrument))
    log_.line("No instrument named " + options_.instrument + " in the catalog; playing " + sound_.userEntry().name);
}

// The "Options" button arrives with the options page.
void App::createOptionsButton() {}

// The song volumes and neutral clock values arrive with the song clock.
void App::setPlaybackDefaults() {}

// The catalog folder is listed when its page is built with the controls.
void App::openCatalogFolder() {}

void App::chooseGazeSourceAndFrameRate() {
  gaze_.resetSources();
  window_.setFrameRate(30.0);
}

void App::readSettingsFile() {
  ConfigMessages m;
  loadLayeredTextSettings(folders_.resource, folders_.user, &text_, &m);
  m.print(logStream_);
  logStream_.flush();
  gaze_.applySettings(text_, parameters_.record);
  seedGazeFilterFromCheck();
  play_.applyParameters(parameters_.record, text_);
  oscOpened_ = osc_->open(text_.oscListenAddress);
}

// The adaptive gaze filter starts from the last gaze check's figures, if any.
void App::seedGazeFilterFromCheck() {
  GazePrecision p;
  std::string error;
  if (loadGazeCheck(folders_.user, &p, &error)) {
    gaze_.input().filter().adaptive().seed(p);
    log_.line("Gaze filter: starting from the gaze check in " + folders_.user + kGazeCheckFile);
  } else if (!error.empty()) {
    log_.line("Gaze filter: " + error);
  }
}

// The gaze check page gets the tracker's raw samples while its targets are
// shown; its result is kept in the user folder and the filter starts from it.
void App::runGazeCheckPage() {
  GazeTap& tap = gaze_.input().tap();
  const bool checking = pages_.isOpen(&gazeCheckPage_) && gazeCheckPage_.running();
  if (checking != tap.on()) tap.setOn(checking);
  tap.drain([this](const GazeTap::Sample& s) { gazeCheckPage_.addSample(GazeCheckSample{s.tMs, s.x, s.y}); });
  GazeCheckResult result;
  if (!gazeCheckPage_.takeResult(&result)) return;
  std::string error;
  if (saveGazeCheck(folders_.user, result, &error)) {
    log_.line("Gaze check kept in " + folders_.user + kGazeCheckFile);
  } else {
    log_.line("Gaze check: " + error);
  }
  gaze_.input().filter().adaptive().seed(result.overall);
}

void App::applyBackgroundColour() { background_ = text_.backgroundColor; }

void App::createControls() {
  play_.createNoteButtons(ui_, &dwellTimeUs_, &aliveTimeUs_, text_.buttonSelected);
  const ButtonLook look{&dwellTimeUs_, &aliveTimeUs_, text_.buttonNormal, text_.buttonSelected};
  const std::string icons = folders_.resource + "icons/";
  songs_.screen().setStars([this](const std::string& song) { return scores_.stars(song); });
  songs_.setup(g_, ui_, look, [this] {
    resetInstrumentToFreePlay();
    play_.rebuildKeys(keyCountLimit(parameters_.record.numberOfKeys), ui_);
  }, text_.communicationCommand.find_first_not_of(" \t") != std::string::npos);
  createPages(ControlFactory(g_, ui_, look, icons));
  applyDistanceControls();
  pages_.setBase(&mainScreen_);
  if (text_.fullscreenAtStart()) setFullscreen(true);
}

// Free play on the chosen scale (the first at start), in the user instrument's octave.
void App::resetInstrumentToFreePlay() {
  const InstrumentEntry& e = sound_.userEntry();
  play_.resetFreePlay(currentScale(), e.octave, e.lowerNote, e.higherNote, parameters_.record);
}

// The engine holds its buffers and reverb; here its switches and the slots.
void App::allocateInstrumentBuffers() {
  AudioEngine& e = sound_.engine();
  e.setReverb(parameters_.record.reverb);
  e.setInterfaceSounds(parameters_.record.interfaceSound);
  e.setMidiOutMode(options_.flags.midi);
  sound_.bindSlots(play_.noteOutput());
  play_.noteOutput().setSentObserver(this);
  applyInstruments();
}

// Note output and note selection follow the chosen instruments: their
// channels and ranges.
void App::applyInstruments() {
  const InstrumentEntry& user = sound_.userEntry();
  const InstrumentEntry& guide = sound_.guideEntry();
  play_.setInstruments(sound_.userIndex(), user.lowerNote, user.higherNote, sound_.guideIndex(), guide.lowerNote,
                       guide.higherNote);
}

// 48,000 Hz stereo, 4 buffers, 512 frames: AudioOutput keeps these.
void App::fillSoundStreamSettings() {}

void App::openAudioDeviceMenu() {
  sound_.openOutput(options_.flags.asio, 512);
  advancedPage_.setAudioDevices(sound_.output().menuLabels(), sound_.output().selectedIndex(), ui_);
}

// Note selection derives the range from the sensitivity on every note.
void App::setVelocityRange() {}

void App::connectMidiPorts() {
  play_.connectMidi(options_.flags.midi,
                    [this] { remoteCommands_.push(CommandKind::StopPlay, 1, CommandSource::MidiIn); });
  advancedPage_.setMidiPorts(play_.midiPorts().entries, play_.midiPorts().selected, ui_);
}

void App::setCircleResolution() { g_.setCircleResolution(60); }

// The gaze filter owns its 50-entry history ring.
void App::createGazeHistory() {}

void App::connectEyeTracker() {
  calibrationLabel_ = gaze_.connectTracker();
  advancedPage_.calibrate.label = prepareLabel(calibrationLabel_);
}

// "Smooth key;Velocity" arrives with the advanced page.
void App::createSmoothVelocityButton() {}

void App::startBackgroundThread() {
  // The recorder exists before MyThread starts; `recording_` tells both
  // threads whether to feed it.
  recorder_ = std::make_unique<GazeRecorder>();
  if (options_.flags.recordGaze) setGazeRecorder(true);
  MyThread::Hooks hooks;
  hooks.initialLoad = [this] { loadInitialInstruments(); };
  hooks.onReady = [this] { state_.running.store(true); };
  hooks.pollGaze = [this] { gaze_.pollGaze(); };
  hooks.pollOsc = [this] { pollOsc(); };
  hooks.clockPass = [this] { songRun_.clockPass(); };
  gaze_.setCallbacks([this] { return state_.running.load() && !gaze_.suspended(); },
                     [this] {
                       GazeInput& in = gaze_.input();
                       if (recording_.load()) recorder_->tracker(nowMs(), in.rawGaze(), in.trackerGazePoint());
                       // The adaptive filter sets the hold past a key's edge.
                       play_.selector().holdPastEdge.store(
                           in.filter().classic() ? 0.0f : in.filter().adaptive().holdPx());
                       play_.selectNotes(in.gazePoint());
                     });
  myThread_.setHooks(std::move(hooks));
  if (options_.threaded) {
    // Tracker samples wake MyThread instead of waiting for its next pass.
    gaze_.input().gazeFeed().setWake(&myThread_.gazeWake());
    gaze_.input().eyeX().setWake(&myThread_.gazeWake());
    gaze_.input().intelliGaze().setWake(&myThread_.gazeWake());
    myThread_.startThread();
  }
}

// "Audio Guide" starts on: the guide instrument loads with the user's.
void App::loadInitialInstruments() {
  sound_.engine().setAudioGuide(modes_.audioGuide);
  const int userStepper = sound_.initialLoad(modes_.audioGuide, options_.flags.midi);
  if (userStepper >= 0) play_.routing().userStepper.store(userStepper);
}

// ---- exit steps ----

void App::switchReverbOff() { parameters_.record.reverb = false; }

void App::savePersistedParameters() {
  if (!parametersLoaded_) return;
  saveParametersAtExit(parameters_, settingsFile(), logStream_);
  logStream_.flush();
}

void App::silenceMidiOut() { play_.silence(); }

void App::closeMidiPorts() { play_.closePorts(); }

void App::shutDownEyeTracker() { gaze_.shutdownTracker(); }

void App::stopBackgroundThread() {
  // Whatever ends the program, the join need not wait for the rest of the start's load.
  sound_.cancelLoading();
  myThread_.stopAndJoin();
  if (osc_) osc_->close();
}

// After MyThread: nothing loads into the engine any more.
void App::closeAudio() { sound_.close(); }

// ---- commands ----

void App::dispatch(const Command& c) {
  if (events_) events_->commandHandled(nowMs(), c);
  // In slave mode the arrows step through the song's notes instead of seeking.
  if (c.kind == CommandKind::Seek && c.source == CommandSource::Key && modes_.slaveMode) {
    songRequest(Command{CommandKind::SlaveNoteStep, c.value > 0 ? 1 : -1, c.source, {}});
    return;
  }
  if (dispatchMode(c) || dispatchControl(c) || dispatchPage(c) || dispatchDevice(c) || dispatchPractice(c)) return;
  // Stop/Play, tempo, seek, pause, reload and slave steps wait for the song clock.
  songRequest(c);
}

// During free play the presses wait in the receiver (bounded) until a song is chosen.
void App::pollOsc() {
  if (!osc_ || play_.routing().playFree.load()) return;
  RemoteButton b;
  while (osc_->takeButton(&b)) {
    if (!b.pressed()) continue;
    static constexpr struct {
      CommandKind kind;
      int value;
    } kButtons[4] = {{CommandKind::StopPlay, 0}, {CommandKind::StopSong, 0}, {CommandKind::TempoStep, -5},
                     {CommandKind::TempoStep, 5}};
    if (b.index >= 0 && b.index < 4)
      remoteCommands_.push(kButtons[b.index].kind, kButtons[b.index].value, CommandSource::Osc);
  }
}

void App::loadSong(const std::string& path) {
  LoadedSong song;
  if (!songs_.loadSong(path, ui_, &song)) {
    songRun_.freePlay();
    holdMidiPort();
    return;
  }
  // The song sets the transposition (fitted to the instrument by octaves) and,
  // from its MIDI file, the metronome's level (lower under a drum track).
  setTranspose(song.keyboard.transpose);
  mainScreen_.parametersPage.transpose.setValue(parameters_.record.transpose);
  if (song.metronomeVolume >= 0) setLevel(AppSound::Level::Metronome, song.metronomeVolume);
  songRun_.songLoaded(path, songs_.loader().settings(), song.songLength);
  // The guide lead never exceeds the song's shortest note.
  const float shortest = songs_.loader().exercise().shortestNote;
  if (shortest > 0) modes_.visualHelpSpeed = std::max(1.0f / 64, std::min(modes_.visualHelpSpeed, shortest));
  holdMidiPort();
  // Requests made during free play act now that there is a song, as remote
  // presses do.
  std::vector<Command> waiting;
  waiting.swap(pendingSongRequests_);
  for (const Command& c : waiting) songRun_.handle(c);
}

void App::playFree() {
  songRun_.freePlay();
  songs_.playFree();
  holdMidiPort();
}

// With a song loaded a request acts at once; during free play it is kept (not
// dropped) until a song is chosen; only the latest few are worth keeping.
void App::songRequest(const Command& c) {
  if (songRun_.hasSong()) {
    if (c.kind == CommandKind::ReloadExercise) {
      const std::string path = songs_.loadedSong();
      loadSong(path);
      return;
    }
    songRun_.handle(c);
    return;
  }
  constexpr size_t kKeep = 16;
  if (pendingSongRequests_.size() == kKeep) pendingSongRequests_.erase(pendingSongRequests_.begin());
  pendingSongRequests_.push_back(c);
}

// ---- per frame ----

void App::update() {
  if (ui_.offered) ui_.offered->clear();
  measureFrameRate();
  if (int fps = gaze_.takeFrameRateRequest()) window_.setFrameRate(fps);
  refreshUiContext();
  gaze_.publishFrame(WindowRect{window_.positionX(), window_.positionY(), ui_.windowWidth, ui_.windowHeight},
                     window_.screenWidth(), window_.screenHeight(), static_cast<float>(window_.frameRate()),
                     state_.running.load(), state_.helpView || modes_.interfaceSuspended);
  if (recording_.load()) recorder_->flush();
  if (!state_.running.load()) return;
  {
    // The tracker lost the eyes (its point is cleared after 450 ms without
    // them) or stopped: the note that sounds is released, as a look away would.
    const GazePoint p = gaze_.gazePoint();
    const bool lost = p.x == kNoGaze.x && p.y == kNoGaze.y;
    if (lost && !gazeWasLost_) play_.selectNotes(p);
    gazeWasLost_ = lost;
  }
  if (state_.reapplyFullscreen) {
    state_.reapplyFullscreen = false;
    window_.setFullscreen(optionsPage_.fullscreen.selected);
  }
  remoteCommands_.drain([this](const Command& c) { dispatch(c); });
  if (!deviceNotice_.empty() && deviceNoticeFromMs_ < 0) deviceNoticeFromMs_ = clock_.millis();
  if (state_.helpView || modes_.interfaceSuspended) return;
  songRun_.update(sessionControls(), modes_.visualGuide);
  if (songRun_.takeRecorded()) songs_.screen().refreshStars();
  {
    const SongSnapshot& run = songRun_.snapshot();
    const bool song = songRun_.hasSong();
    play_.setNoteButtonState(song ? static_cast<int>(run.mode) : 0, song && run.unscoredNow, !pages_.blocksPlaying());
  }
  play_.update(ui_, ui_.windowWidth, ui_.windowHeight);
  if (modes_.pagesStopped(state_.helpView)) return;  // metronome view 1 shows no buttons
  fillMainScreenState();
  runGazeCheckPage();
  CommandList posted;
  pages_.top()->update(ui_, posted);
  for (const Command& c : posted.commands) dispatch(c);
  boundReferenceNote();
  blockPlayWhilePageOpen();
}

// The velocity and vibrato smoothing steps per frame: it follows the frame
// rate the loop really reaches, not the one it asks for.
void App::measureFrameRate() {
  const int64_t now = clock_.micros();
  if (lastFrameUs_ >= 0 && now > lastFrameUs_) {
    const double fps = 1e6 / static_cast<double>(now - lastFrameUs_);
    measuredFrameRate_ = measuredFrameRate_ <= 0 ? fps : 0.9 * measuredFrameRate_ + 0.1 * fps;
    const float rate = static_cast<float>(measuredFrameRate_);
    if (std::fabs(play_.selector().context.frameRate - rate) > 0.5f)
      play_.selector().changeContext([rate](SelectionContext& c) { c.frameRate = rate; });
  }
  lastFrameUs_ = now;
}

// The switches of the volume page, the keyboard modes, "settings.txt" and
// the stored parameters that the song session reads.
SessionControls App::sessionControls() {
  SessionControls c;
  c.metronomeVolume = sound_.level(AppSound::Level::Metronome);
  c.accompanimentVolume = sound_.level(AppSound::Level::Accompaniment);
  c.midiOut = play_.routing().midiOut.load();
  c.metronomeToMidi = modes_.metronomeToMidi;
  c.transpose = play_.layout().params.transpose;
  c.notesPerStep = std::clamp(parameters_.record.notesPerStep, 1, 15);
  c.audioGuide = modes_.audioGuide;
  c.playWithRobot = text_.playWithRobot == 1;
  c.slaveMode = modes_.slaveMode;
  c.guideLead = modes_.visualHelpSpeed;
  return c;
}

void App::fillMainScreenState() {
  showLevels();
  MainScreenState& s = mainScreen_.state;
  s.freePlay = play_.layout().freePlay;
  s.songLoaded = !songs_.loadedSong().empty();
  const SongSnapshot& run = songRun_.snapshot();
  s.playing = s.songLoaded && run.stopPlay;
  s.playingWithRhythm = s.playing && run.mode == ExerciseMode::PlayWithRhythm;
  s.paused = run.paused;
  s.hideButtonsOffered = s.songLoaded && run.mode == ExerciseMode::PracticeWithoutRhythm && !modes_.slaveMode;
  s.scaleSelected = chordSetIndex_ < 0;
  s.semitonesAllowed = s.scaleSelected && currentScale().semitonesAllowed;
  s.referenceNote = referenceNote();
  s.transpose = parameters_.record.transpose;
  s.practiceMode = static_cast<int>(run.mode);
  s.songControlsLocked = run.controlsLocked;
  // The accompaniment level matters only with something to accompany.
  s.hasAccompaniment = s.songLoaded && (songs_.loader().song().accompanimentPresent ||
                                        !songs_.loader().song().tracks.empty() ||
                                        sound_.engine().accompaniment().loaded());
  // Tempo shows the song's tempo itself, whatever changed it (its own
  // buttons, Alt+1/q, the song's tempo map); its buttons step it by 5.
  if (s.songLoaded) mainScreen_.songControls.tempo.value = std::clamp(static_cast<int>(std::lround(run.tempo)), 0, 500);
  // Progress shows the session's value and steps by the notes per step.
  ValueStepper& progress = mainScreen_.songControls.progress;
  progress.value = run.progressValue;
  progress.step = std::clamp(parameters_.record.notesPerStep, 1, 15);
  PracticeSettingsState& p = songs_.screen().practice;
  p.mode = static_cast<int>(run.mode);
  p.visualGuide = modes_.visualGuide;
  p.audioGuide = modes_.audioGuide;
  p.silenceErrors = play_.routing().silenceErrors.load();
  p.transpose = parameters_.record.transpose;
  p.notesPerStep = parameters_.record.notesPerStep;
}

// The catalog's practice settings.
bool App::dispatchPractice(const Command& c) {
  switch (c.kind) {
    case CommandKind::PracticeModeSet: {
      const int mode = std::clamp(c.value, 0, 2);
      songRun_.selectMode(static_cast<ExerciseMode>(mode));
      if (mode == 1) modes_.visualGuide = true;
      if (mode == 2 && !modes_.audioGuide) dispatchMode(Command{CommandKind::ToggleAudioGuide, 0, c.source, {}});
      return true;
    }
    case CommandKind::VisualGuideSet:
      modes_.visualGuide = c.value != 0;
      return true;
    case CommandKind::AudioGuideSet:
      if (modes_.audioGuide != (c.value != 0)) dispatchMode(Command{CommandKind::ToggleAudioGuide, 0, c.source, {}});
      return true;
    case CommandKind::SilenceErrorsSet: {
      const bool on = c.value != 0;
      play_.routing().silenceErrors.store(on);
      auto hold = play_.selector().lock();
      play_.selector().options.silenceErrors = on;
      return true;
    }
    case CommandKind::NotesPerStepSet:
      parameters_.record.notesPerStep = std::clamp(c.value, 1, 15);
      return true;
    default:
      return false;
  }
}

// An open page takes the gaze: the keyboard plays nothing meanwhile.
// The song session suspends gaze playing while the memory game demonstrates.
// "Mute" silences the gaze (a pause switches it on, the resume off again),
// and a run with rhythm takes no gaze notes before it starts. Whatever
// blocks playing releases the note that sounds.
void App::blockPlayWhilePageOpen() {
  const SongSnapshot& run = songRun_.snapshot();
  const bool paused = songRun_.hasSong() && run.paused;
  if (paused != wasPaused_) {
    if (paused && !play_.routing().muted.load()) {
      play_.routing().muted.store(true);
      pauseMuted_ = true;
    } else if (!paused && pauseMuted_) {
      play_.routing().muted.store(false);
      pauseMuted_ = false;
    }
    wasPaused_ = paused;
  }
  mainScreen_.muteButton().selected = play_.routing().muted.load();
  const bool waiting =
      songRun_.hasSong() && run.mode == ExerciseMode::PlayWithRhythm && !run.stopPlay && !run.paused;
  const bool blocked = pages_.blocksPlaying() || !play_.gazePlaying() || play_.routing().muted.load() || waiting;
  if (blocked && !play_.selector().context.playBlocked) play_.selectNotes(kNoGaze);
  play_.selector().setPlayBlocked(blocked);
}

void App::refreshUiContext() {
  ui_.windowWidth = window_.width();
  ui_.windowHeight = window_.height();
  const GazePoint p = gaze_.gazePoint();
  ui_.gazePoint = {p.x, p.y};
  ui_.mouseIsGazeSource = gaze_.input().mouseIsGazeSource();
  ui_.lastGazeSampleTime = static_cast<int64_t>(gaze_.input().lastGazeSampleTime());
  ui_.mouseClicked = state_.mouseClicked;
  // Alt + click locks a button: the real Alt key of that click only, never permanent Alt.
  ui_.altHeld = state_.mouseClicked && clickWithAlt_;
  ui_.clickWithMouse = advancedPage_.clickWithMouse.selected;
  ui_.interfaceSoundOn = parameters_.record.interfaceSound;
  ui_.progressReset = clock_.micros() < progressResetUntil_;
}

void App::draw() {
  g_.beginFrame(window_.width(), window_.height());
  g_.clear(background_);
  if (!state_.running.load()) {
    drawStartPicture();
    drawLoadingBar();
    return;
  }
  if (state_.helpView) {
    drawHelpView();
    return;
  }
  fillViewState();
  const Page* top = pages_.top();
  if (top->takesGaze()) {
    top->draw(g_, ui_);
    play_.drawRadiusPreview(g_, view_);
    play_.drawOverlays(g_, view_);
    gaze_.input().hideStatusWindowForPage();
  } else {
    // Without a song nothing is drawn between the keyboard and the main
    // screen, so its still buttons can be kept with the keyboard.
    const bool keepMainScreen = top == &mainScreen_ && !songRun_.hasSong();
    const GuidanceViewState guidance = guidanceState();
    if (songRun_.hasSong() && guidance.metronomeView == 1) {
      // The big metronome replaces the keyboard; the information text stays.
      songRun_.draw(g_, guidance);
    } else {
      play_.draw(g_, ui_, view_, keepMainScreen ? [this] { mainScreen_.drawStill(g_, ui_); } : std::function<void()>(),
                 songRun_.hasSong() ? [this, &guidance] { songRun_.draw(g_, guidance); } : std::function<void()>());
    }
    if (keepMainScreen) {
      mainScreen_.drawLive(g_, ui_);
    } else if (modes_.metronomeView != 1 || !songRun_.hasSong()) {  // the big metronome shows no buttons
      top->draw(g_, ui_);
    }
    songRun_.drawTimingChart(g_, clock_.millis());
    play_.drawOverlays(g_, view_);
    gaze_.input().checkGazePresence(g_);
  }
  play_.drawInactiveMessage(g_, view_);
  drawDeviceNotice();
}

void App::fillViewState() {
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
  view_.modes.permanentAlt = shortcuts_.permanentAlt();
  view_.modes.slaveMode = modes_.slaveMode;
  view_.modes.metronomeToMidi = modes_.metronomeToMidi;
  view_.modes.buttonsLocked = ui_.buttonsLocked;
  view_.modes.clickWithMouse = ui_.clickWithMouse;
  view_.debug = modes_.debugInfo;
  view_.diagnostics.colouredChrono = modes_.colouredChronometer;
  view_.diagnostics.guideLead = modes_.visualHelpSpeed;
  view_.diagnostics.guideStyle = modes_.visualGuide ? (advancedPage_.shortLine.selected ? 0 : 1) : 3;
  view_.diagnostics.songPosition = songRun_.hasSong() ? std::max(songRun_.snapshot().position, 0.0) : 0.0;
  view_.diagnostics.helpCircleTime = 0.2f;  // the look-ahead threshold, seconds
  view_.diagnostics.fixationSamples = gaze_.input().filter().fixationSamples();
  view_.showGazeCircle = (text_.gazeCircleOnStart == 1) != modes_.gazeCircle || view_.modes.forceMouse;
  view_.radiusPreview = pages_.top() == &advancedPage_ && advancedPage_.radiusPreview(nowMs());
  view_.outerStepper = advancedPage_.outer.value;
  view_.innerStepper = advancedPage_.inner.value;
  view_.logo = logo_;
  view_.buttonColour = text_.buttonSelected;
  view_.diagnostics.frameRate =
      static_cast<float>(measuredFrameRate_ > 0 ? measuredFrameRate_ : window_.frameRate());
  view_.diagnostics.gazeFrameRate = gaze_.input().gazeFrameRate();
  view_.diagnostics.dispersionFactor = gaze_.input().dispersionFactor();
  view_.diagnostics.limiter = sound_.engine().followerGain();  // the slow gain follower, published per block
  view_.diagnostics.masterVolume = sound_.engine().masterGain();
  view_.diagnostics.bufferSize = sound_.output().bufferSize();
  view_.diagnostics.sampleRate = AudioEngine::kSampleRate;
  view_.diagnostics.mp3DriftMs = static_cast<int>(sound_.engine().accompaniment().driftMs());
  view_.keySignatureSharps = play_.keySignatureSharps();
}

GuidanceViewState App::guidanceState() const {
  GuidanceViewState v;
  v.guideStyle = modes_.visualGuide ? (advancedPage_.shortLine.selected ? 0 : 1) : 3;
  v.flashing = advancedPage_.flashing.selected;
  v.colouredChrono = modes_.colouredChronometer;
  v.lyricsOnNotes = advancedPage_.lyrics.selected;
  v.metronomeView = modes_.metronomeView;
  v.buttonsLocked = mainScreen_.buttonsHidden();  // "Hide Buttons" hides the information text
  v.colours = view_.colours;
  v.correct = correctIcon_;
  v.error = errorIcon_;
  v.now = clock_.millis();
  v.information = informationText(songRun_.snapshot(), sound_.userEntry().name);
  return v;
}

void App::afterDraw() { state_.endOfDraw(); }

void App::drawStartPicture() {
  const float w = static_cast<float>(g_.width()), h = static_cast<float>(g_.height());
  g_.setColor(Color(255, 255, 255));
  for (const ImageHandle* img : {&startPicture_, &logo_}) {
    if (img->loaded()) {
      g_.image(*img, (w - img->width) / 2, (h - img->height) / 2, float(img->width), float(img->height));
    }
  }
}

// Under the start picture until MyThread has loaded the instruments.
void App::drawLoadingBar() {
  const float w = static_cast<float>(g_.width()), h = static_cast<float>(g_.height());
  const float barW = 0.4f * w, barH = 0.012f * h, x = (w - barW) / 2, y = 0.95f * h;
  const float done = static_cast<float>(sound_.loadProgress());
  g_.setColor(Color(80, 80, 80));
  g_.setFill(true);
  g_.rect(x, y, barW, barH);
  g_.setColor(text_.buttonSelected);
  g_.rect(x, y, barW * done, barH);
}

void App::noteSent(bool on, int channel, int note, int velocity, int source) {
  if (events_) events_->noteSent(nowMs(), on, channel, note, velocity, source);
}

// ---- input ----

void App::keyPressed(int key, bool alt) {
  if (recording_.load()) recorder_->keyDown(nowMs(), scriptKeyName(key), alt);
  // A song paused at a free part goes on at any key.
  const SongSnapshot& run = songRun_.snapshot();
  if (songRun_.hasSong() && run.freePart && run.paused) songRun_.handle(Command{CommandKind::TogglePause, 0, CommandSource::Key, {}});
  if (auto c = shortcuts_.keyPressed(key, alt, nowMs())) dispatch(*c);
}

void App::keyReleased(int key) {
  if (recording_.load()) recorder_->keyUp(nowMs(), scriptKeyName(key));
  if (auto c = shortcuts_.keyReleased(key, nowMs())) dispatch(*c);
}

void App::mouseMoved(int x, int y) {
  if (modes_.interfaceSuspended) return;
  if (recording_.load()) recorder_->mouse(nowMs(), x, y);
  ui_.mouse = {static_cast<float>(x), static_cast<float>(y)};
  gaze_.input().mouseMoved(static_cast<float>(x), static_cast<float>(y));
}

void App::mousePressed(int x, int y, int button, bool alt) {
  if (button == 0) {
    if (recording_.load()) recorder_->click(nowMs(), x, y);
    // A click without a move event before it still lands where it was made.
    ui_.mouse = {static_cast<float>(x), static_cast<float>(y)};
    clickWithAlt_ = alt;
  }
  state_.mousePressed(button);
}

void App::windowResized(int w, int h) {
  if (!resizeReloadsFonts(w, h)) return;  // minimised: keep the old fonts
  std::string error;
  if (!g_.loadFonts(fontPath(), h, &error)) log_.line("Font: " + error);
  gaze_.input().windowResized();
}

}  // namespace sorvane
