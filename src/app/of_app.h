#pragma once
// ofApp: the composition root. Owns the subsystem objects, runs setup in its
// fixed order, routes the window's callbacks to them and tears everything
// down in the fixed exit order in its destructor. Behaviour lives in the
// subsystems; each setup step is one small named function, and the steps
// that belong to pages not built yet say so in one line. The wiring that is
// more than a few lines lives in AppSound, AppPlay and AppGaze.
//
// Threads: every method runs on the main thread, except what MyThread calls
// through its hooks (the initial load and onReady, on MyThread).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/app_gaze.h"
#include "app/app_play.h"
#include "app/app_songs.h"
#include "app/app_sound.h"
#include "instrument/instrument_view.h"
#include "platform/app_state.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/folders.h"
#include "platform/frame_pacer.h"
#include "platform/graphics.h"
#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"
#include "platform/devices/rtaudio_device.h"
#include "platform/single_instance.h"
#include "settings/chords_file.h"
#include "settings/key_layout.h"
#include "settings/persisted_parameters.h"
#include "settings/text_settings.h"
#include "ui/ui_context.h"
#include "songs/my_thread.h"

namespace sorvane {

// What main() hands to the application; everything outlives it.
struct AppContext {
  Clock& clock;
  Window& window;
  GlGraphics& graphics;
  FramePacer& pacer;
  Folders folders;
  StartFlags flags;
  SingleInstance* instance = nullptr;  // null when not locked (screenshot of a second run)
  // --screenshot FILE --frames N: after frame N, write FILE and leave.
  std::string screenshotPath;
  int screenshotFrames = 0;
  // Where the screenshot reports its result: the terminal, not the log.
  int terminalFd = 2;
  // Polled once per frame: true asks for the normal exit (SIGTERM, Ctrl+C).
  std::function<bool()> stopRequested;
};

class ofApp : public WindowListener {
 public:
  explicit ofApp(AppContext& context);
  ~ofApp() override;
  ofApp(const ofApp&) = delete;
  ofApp& operator=(const ofApp&) = delete;

  void setup();

  // WindowListener
  void beforeFrame() override;
  void update() override;
  void draw() override;
  void afterDraw() override;
  void keyPressed(int key, bool alt) override;
  void keyReleased(int key, bool alt) override;
  void mouseMoved(int x, int y) override;
  void mousePressed(int x, int y, int button, bool alt) override;
  void windowResized(int w, int h) override;

  // Ends the main loop with status 0 ("Quit", closing the window, SIGTERM).
  void quit();

  const AppState& state() const { return state_; }
  bool screenshotWritten() const { return screenshotWritten_; }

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

  // MyThread's initial load, on MyThread.
  void loadInitialInstruments();

  // Exit, in order (called by the destructor).
  void switchReverbOff();
  void savePersistedParameters();
  void silenceMidiOut();
  void closeMidiPorts();
  void shutDownEyeTracker();
  void stopBackgroundThread();

  void closeAudio();

  void refreshUiContext();
  void fillViewState();
  void drawStartPicture();
  void drawLoadingBar();
  void blockPlayWhilePageOpen();
  void writeScreenshot();
  void tellTerminal(const std::string& line) const;
  std::string fontPath() const { return folders_.resource + "times.ttf"; }

  // Constant after construction.
  AppContext& ctx_;
  Graphics& g_;
  // Main thread.
  Folders folders_;
  AppState state_;
  Color background_{0, 0, 0};
  PersistedParameters parameters_;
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
  int64_t startMillis_ = 0;
  int framesDrawn_ = 0;
  bool screenshotWritten_ = false;
  // Subsystems. The device outlives the engine that renders into it.
  RtAudioDevice audioDevice_;
  AppSound sound_;
  AppPlay play_;
  AppGaze gaze_;
  AppSongs songs_;
  int64_t progressResetUntil_ = 0;  // microseconds; the global dwell progress reset
  bool clickWithAlt_ = false;       // the real Alt key was down at the last left press
  // Last member: constructed last, and its join in stopBackgroundThread()
  // happens before anything it may touch goes away.
  MyThread myThread_;
};

}  // namespace sorvane
