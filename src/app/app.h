#pragma once
// App: the application as a library. Built from the devices it is given
// (AppDevices), it owns the subsystems, runs setup in its fixed order, turns
// every input into a Command for its one dispatcher, keeps the pages on a
// stack, and tears everything down in the fixed exit order in its
// destructor. The GUI shell (src/shell/main.cpp) and the headless runner
// (`sorvane play`) run the same App.
//
// Threads: every method is [main], except runInitialLoad() and runPass()
// [MyThread] (or the headless runner's thread) and the MIDI input callback,
// which only queues a command.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_devices.h"
#include "app/app_gaze.h"
#include "app/app_play.h"
#include "app/app_song_run.h"
#include "app/app_songs.h"
#include "app/app_sound.h"
#include "app/command_queue.h"
#include "app/gaze_recorder.h"
#include "app/key_shortcuts.h"
#include "app/keyboard_modes.h"
#include "app/my_thread.h"
#include "app/page_stack.h"
#include "remote/osc_receiver.h"
#include "instrument/instrument_view.h"
#include "platform/app_state.h"
#include "settings/chords_file.h"
#include "settings/key_layout.h"
#include "settings/persisted_parameters.h"
#include "settings/text_settings.h"
#include "ui/advanced_page.h"
#include "ui/gaze_check_page.h"
#include "ui/main_screen.h"
#include "ui/options_page.h"
#include "ui/ui_context.h"

namespace sorvane {

// The help view's two columns, line by line (right = the second).
const std::vector<std::string>& helpViewText(bool right);

class App final : private NoteSentObserver {
 public:
  App(AppDevices& devices, AppOptions options);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void setup();

  // One frame: update, then draw (the shell swaps and paces).
  void update();
  void draw();
  void afterDraw();

  // Input, as the window delivers it. `key` is the typed character or a
  // special key code (platform/keys.h); releases carry the unshifted key.
  void keyPressed(int key, bool alt);
  void keyReleased(int key);
  void mouseMoved(int x, int y);
  void mousePressed(int x, int y, int button, bool alt);
  void windowResized(int w, int h);

  // Headless runs: MyThread's work, called by the runner.  [MyThread]
  void runInitialLoad() { myThread_.runInitialLoad(); }
  void runPass() { myThread_.runPass(); }

  // Runs one command now (the dispatcher).  [main]
  void dispatch(const Command& command);
  // Ends the main loop with status 0 ("Quit", closing the window).
  void quit();
  // A stop from outside (SIGTERM, Ctrl+C, seen by the shell between frames):
  // quit, and cut the start's instrument load short so the exit need not
  // wait for it.  [main]
  void requestStop();
  // A second start's flags ("-midi", "-ASIO_ON", "-recordGaze"), applied as
  // their buttons would; returns one line saying what is now on. [main]
  std::string applyForwardedFlags(const std::vector<std::string>& flags);

  const AppState& state() const { return state_; }
  bool running() const { return state_.running.load(); }
  const PersistedParameters& parameters() const { return parameters_; }
  const std::string& loadedSong() const { return songs_.loadedSong(); }
  const Page* topPage() const { return pages_.top(); }
  bool permanentAlt() const { return shortcuts_.permanentAlt(); }
  const KeyboardModes& modes() const { return modes_; }
  MainScreen& mainScreen() { return mainScreen_; }
  OptionsPage& optionsPage() { return optionsPage_; }
  AdvancedPage& advancedPage() { return advancedPage_; }
  AppPlay& play() { return play_; }
  AppSound& sound() { return sound_; }
  bool buttonsLocked() const { return ui_.buttonsLocked; }
  GazeInput& gaze() { return gaze_.input(); }
  // Song requests (Stop/Play, tempo, seek) waiting for a loaded song.
  const std::vector<Command>& pendingSongRequests() const { return pendingSongRequests_; }
  AppSongRun& songRun() { return songRun_; }
  CatalogScreen& catalogScreen() { return songs_.screen(); }
  // Every dwell target offered in the last frame (update and draw) goes into
  // `targets`, refilled each frame; null stops it. The layout check reads it.
  void collectOfferedTargets(std::vector<OfferedTarget>* targets) { ui_.offered = targets; }

 private:
  // Setup, in order.
  void clearShortcutMarkers();          // 1
  void computeFolderStrings();          // 2
  void resetExpressionValues();         // 3
  void loadPersistedParameters();       // 4
  void deriveDwellTimesAndGeometry();   // 5
  void setWindowTitle();                // 6
  void loadFonts();                     // 7
  void storeApplicationPointer();       // 8
  void loadSharedIcons();               // 9
  void readScalesAndChords();           // 10
  void loadInstrumentCatalog();         // 11
  void createOptionsButton();           // 12
  void setPlaybackDefaults();           // 13
  void openCatalogFolder();             // 14
  void chooseGazeSourceAndFrameRate();  // 15
  void readSettingsFile();              // 16
  void seedGazeFilterFromCheck();       // after the settings: the last gaze check, if any
  void runGazeCheckPage();              // every update: samples in, the result kept
  void applyBackgroundColour();         // 17
  void createControls();                // 18
  void resetInstrumentToFreePlay();     // 19
  void allocateInstrumentBuffers();     // 20
  void fillSoundStreamSettings();       // 21
  void openAudioDeviceMenu();           // 22
  void setVelocityRange();              // 23
  void connectMidiPorts();              // 24
  void setCircleResolution();           // 25
  void createGazeHistory();             // 26
  void connectEyeTracker();             // 27
  void createSmoothVelocityButton();    // 28
  void startBackgroundThread();         // 29

  // MyThread's initial load.
  void loadInitialInstruments();

  // Exit, in order (called by the destructor).
  void switchReverbOff();
  void savePersistedParameters();
  void silenceMidiOut();
  void closeMidiPorts();
  void shutDownEyeTracker();
  void stopBackgroundThread();
  void closeAudio();

  // MyThread's OSC poll: remote presses become commands once a song is chosen.
  void pollOsc();

  // Dispatch helpers.
  // Dispatch helpers (app_commands.cpp, app_modes.cpp, app_pages.cpp).
  bool dispatchMode(const Command& command);
  bool dispatchControl(const Command& command);
  bool dispatchPage(const Command& command);
  bool dispatchDevice(const Command& command);
  bool dispatchPractice(const Command& command);
  SessionControls sessionControls();
  Page* pageNamed(const std::string& name);
  void toggleAdvancedPage();
  void runExternalCommand(const std::string& commandLine, bool minimise);
  void calibrate();
  void setOptionsIcon(const InstrumentEntry& entry);
  void loadAnimalPictures(const InstrumentEntry& entry);
  void factoryReset();
  void setMidiOut(bool on);
  void holdMidiPort();
  void setGazeRecorder(bool on);
  void createPages(const ControlFactory& factory);
  void drawHelpView();
  void openPage(const std::string& name);
  void closeTopPage();
  void closePage(Page* page);
  void resetProgress();
  void songRequest(const Command& command);
  void loadSong(const std::string& path);
  void playFree();
  GuidanceViewState guidanceState() const;
  void setHelpView(bool on);
  void releaseSoundingNotes();
  void applyChangedParameters(const std::string& what);
  void applyDistanceControls();
  void setTranspose(int transpose);
  void setLevel(AppSound::Level level, int value);
  void applyInstruments();
  void showLevels();
  void setKeyCount(int keys);
  void setFirstNote(int firstNote);
  void chooseScale(int listIndex);
  void setSemitones(bool on);
  void stepOctave(int direction);
  void stepInnerRadius(int direction);
  void stepOuterRadius(int direction);
  void selectInstrument(int index);
  void confirmOptions();
  void setFullscreen(bool on);
  int referenceNote();
  void boundReferenceNote();
  void fillMainScreenState();
  int keyCountLimit(int keys) const;
  const KeyLayout& currentScale() const;

  void refreshUiContext();
  void measureFrameRate();
  void fillViewState();
  void drawStartPicture();
  void drawLoadingBar();
  void blockPlayWhilePageOpen();
  void noteSent(bool on, int channel, int note, int velocity, int source) override;
  std::string fontPath() const { return folders_.resource + "times.ttf"; }
  std::string settingsFile() const {
    return options_.settingsFile.empty() ? folders_.user + kSettingsFileName : options_.settingsFile;
  }
  int64_t nowMs() const { return clock_.millis(); }

  // Constant after construction.
  Clock& clock_;
  Graphics& g_;
  WindowHost& window_;
  Log& log_;
  AppEvents* events_;
  AppOptions options_;
  LogStream logStream_;
  // Main thread.
  Folders folders_;
  AppState state_;
  Color background_{0, 0, 0};
  PersistedParameters parameters_;
  // Set once setup has read the file: until then parameters_ holds factory
  // defaults that must not be written over the user's file at exit.
  bool parametersLoaded_ = false;
  TextSettings text_;
  std::vector<KeyLayout> scales_;
  std::vector<ChordSet> chordSets_;
  uint32_t dwellTimeUs_ = 1000000;  // shared by every dwell button
  uint32_t aliveTimeUs_ = 1500000;
  UiContext ui_;
  InstrumentViewState view_;
  std::string calibrationLabel_ = "Calibrate";
  ImageHandle startPicture_;
  ImageHandle logo_;
  ImageHandle correctIcon_, errorIcon_;
  int64_t progressResetUntil_ = 0;  // microseconds; the global dwell progress reset
  bool clickWithAlt_ = false;       // the real Alt key was down at the last left press
  bool wasPaused_ = false;          // the run was paused at the last frame
  bool pauseMuted_ = false;         // that pause switched "Mute" on
  bool gazeWasLost_ = true;         // the gaze point was "none" at the last frame
  int64_t lastFrameUs_ = -1;        // when the last update ran
  double measuredFrameRate_ = 0;    // frames per second, averaged over about ten frames
  KeyShortcuts shortcuts_;
  CommandQueue remoteCommands_;     // MIDI input and OSC, drained in update
  std::vector<Command> pendingSongRequests_;
  std::unique_ptr<GazeRecorder> recorder_;  // made before MyThread starts, kept to the end
  std::atomic<bool> recording_{false};       // read by MyThread
  bool recordedBefore_ = false;              // a second recording appends
  OscSource& oscSource_;
  std::unique_ptr<OscReceiver> osc_;
  // What the devices opened at setup could not give the player (no sound, no
  // OSC input), shown at the bottom of the screen for a while once running
  // (app_device_notice.cpp). [main]
  bool oscOpened_ = true;
  std::string deviceNotice_;
  int64_t deviceNoticeFromMs_ = -1;
  void collectDeviceNotice();
  void drawDeviceNotice();
  // Subsystems.
  AppSound sound_;
  AppPlay play_;
  AppGaze gaze_;
  AppSongs songs_;
  ScoreArchive scores_;
  AppSongRun songRun_;
  MainScreen mainScreen_;
  OptionsPage optionsPage_;
  AdvancedPage advancedPage_;
  GazeCheckPage gazeCheckPage_;
  KeyboardModes modes_;
  int scaleIndex_ = 0;          // into scales_
  int chordSetIndex_ = -1;      // into chordSets_; -1 while a scale is chosen
  int instrumentAtOpen_ = 0;    // user instrument when the options page opened
  int guideAtOpen_ = 0;
  PageStack pages_;
  // Last member: constructed last, and its join in stopBackgroundThread()
  // happens before anything it may touch goes away.
  MyThread myThread_;
};

}  // namespace sorvane
