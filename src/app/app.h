#pragma once
// App: the application as a library, and its composition root. Built from
// the devices it is given (AppDevices), it makes the owners (each keeps its
// state and applies its effects), runs setup in its fixed order, turns every
// input into a Command and hands it to the one owner the command table names
// (command_owner.h), runs the frame, and tears everything down in the fixed
// exit order in its destructor. The GUI shell (src/shell/main.cpp) and the
// headless runner (`sorvane play`) run the same App.
//
// Threads: every method is [main], except runInitialLoad() and runPass()
// [MyThread] (or the headless runner's thread) and the MIDI input callback,
// which only queues a command.

#include <memory>
#include <string>
#include <vector>

#include "app/app_devices.h"
#include "app/app_gaze.h"
#include "app/app_input.h"
#include "app/app_keyboard.h"
#include "app/app_modes.h"
#include "app/app_pages.h"
#include "app/app_play.h"
#include "app/app_song_run.h"
#include "app/app_songs.h"
#include "app/app_sound.h"
#include "app/app_view.h"
#include "app/app_window.h"
#include "app/command_queue.h"
#include "app/key_shortcuts.h"
#include "app/keyboard_modes.h"
#include "app/my_thread.h"
#include "app/score_archive.h"
#include "platform/app_state.h"
#include "remote/osc_receiver.h"
#include "settings/persisted_parameters.h"
#include "settings/text_settings.h"
#include "ui/ui_context.h"

namespace sorvane {

class AppProbe;

class App final : private NoteSentObserver {
 public:
  App(AppDevices& devices, AppOptions options);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void setup();

  // One frame: update, then draw (the shell swaps and paces).
  void update();
  void draw() { view_.draw(); }
  void afterDraw() { state_.endOfDraw(); }

  // Input, as the window delivers it. `key` is the typed character or a
  // special key code (platform/keys.h); releases carry the unshifted key.
  void keyPressed(int key, bool alt) { input_.keyPressed(key, alt); }
  void keyReleased(int key) { input_.keyReleased(key); }
  void mouseMoved(int x, int y) { input_.mouseMoved(x, y); }
  void mousePressed(int x, int y, int button, bool alt) { input_.mousePressed(x, y, button, alt); }
  void windowResized(int w, int h);

  // Headless runs: MyThread's work, called by the runner.  [MyThread]
  void runInitialLoad() { myThread_.runInitialLoad(); }
  void runPass() { myThread_.runPass(); }

  // Runs one command now: its owner handles it.  [main]
  void dispatch(const Command& command);
  // Ends the main loop with status 0 ("Quit", closing the window).
  void quit() { appWindow_.quit(); }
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
  const KeyboardModes& modes() const { return modes_; }
  const AppSongRun& songRun() const { return songRun_; }
  // The practice mode of a run started from outside (`sorvane play --mode`).
  void selectMode(ExerciseMode mode) { songRun_.selectMode(mode); }
  // Every dwell target offered in the last frame (update and draw) goes into
  // `targets`, refilled each frame; null stops it. The layout check reads it.
  void collectOfferedTargets(std::vector<OfferedTarget>* targets) { ui_.offered = targets; }

 private:
  friend class AppProbe;

  // Setup steps, in their order (setup() lists them).
  void loadPersistedParameters();
  void deriveDwellTimesAndGeometry();
  void loadFonts(int height);
  void loadInstrumentCatalog();
  void readSettingsFile();
  void createControls();
  void allocateInstrumentBuffers();
  void connectMidiPorts();
  void startBackgroundThread();
  // MyThread's initial load.
  void loadInitialInstruments();

  // The record changed (`what` names the control) or went back to its
  // defaults: every owner follows it.
  void followRecord(const std::string& what);
  void factoryReset();
  void noteSent(bool on, int channel, int note, int velocity, NoteSource source) override;
  std::string settingsFile() const;
  int64_t nowMs() const { return clock_.millis(); }

  // Constant after construction.
  Clock& clock_;
  Graphics& g_;
  WindowHost& window_;
  Log& log_;
  AppEvents* events_;
  AppOptions options_;
  LogStream logStream_;
  OscSource& oscSource_;
  // Main thread.
  AppState state_;
  PersistedParameters parameters_;
  // Set once setup has read the file: until then parameters_ holds factory
  // defaults that must not be written over the user's file at exit.
  bool parametersLoaded_ = false;
  TextSettings text_;
  UiContext ui_;
  KeyboardModes modes_;
  KeyShortcuts shortcuts_;
  CommandQueue remoteCommands_;  // MIDI input and OSC, drained in update
  std::unique_ptr<OscReceiver> osc_;
  bool oscOpened_ = true;
  // The owners, in the order they are made (each may use those above it).
  AppSound sound_;
  AppPlay play_;
  AppGaze gaze_;
  AppKeyboard keyboard_;
  AppSongs songs_;
  ScoreArchive scores_;
  AppSongRun songRun_;
  AppWindow appWindow_;
  AppModes modeCommands_;
  AppPages pages_;
  AppView view_;
  AppInput input_;
  // Last member: constructed last, and its join in the exit happens before
  // anything it may touch goes away.
  MyThread myThread_;
};

}  // namespace sorvane
