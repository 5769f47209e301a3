#pragma once
// AppView: the frame as drawn. Gathers what the keyboard, the guidance and
// the overlays show from their owners (the view state is filled anew every
// frame), keeps the pictures they draw, and draws the start picture with its
// loading bar, the help view, the keyboard with the song and the pages, and
// a notice of what the devices could not give at setup.
//
// Threads: [main] only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_gaze.h"
#include "app/app_pages.h"
#include "app/app_play.h"
#include "app/app_song_run.h"
#include "app/app_sound.h"
#include "app/key_shortcuts.h"
#include "app/keyboard_modes.h"
#include "instrument/guidance_view.h"
#include "instrument/instrument_view.h"
#include "platform/app_state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window_host.h"
#include "settings/persisted_parameters.h"
#include "settings/text_settings.h"
#include "ui/ui_context.h"

namespace sorvane {

// The help view's two columns, line by line (right = the second).
const std::vector<std::string>& helpViewText(bool right);

class AppView {
 public:
  // What the frame shows; all must outlive this object.
  struct Peers {
    const Clock& clock;
    Graphics& graphics;
    const WindowHost& window;
    const UiContext& ui;
    const AppState& state;
    const TextSettings& text;
    const ParameterRecord& record;
    const KeyboardModes& modes;
    const KeyShortcuts& shortcuts;
    AppGaze& gaze;
    AppSound& sound;
    AppPlay& play;
    AppSongRun& songRun;
    AppPages& pages;
    std::string resourceDir;
  };
  explicit AppView(Peers peers);

  // The start picture, the logo and the guidance's marks.  [setup]
  void loadPictures();
  // What the devices opened at setup could not give the player (no sound, no
  // OSC input), shown at the bottom of the screen for a while once running;
  // the log in `userFolder` has the details.  [setup]
  void noticeLostDevices(bool noSound, bool noOsc, const std::string& userFolder);
  // Every frame: the frame rate the loop really reaches (the velocity and
  // vibrato smoothing step per frame).
  void measureFrameRate();
  void draw();

 private:
  void fillViewState();
  GuidanceViewState guidanceState() const;
  void drawStartPicture();
  void drawLoadingBar();
  void drawHelpView();
  void drawDeviceNotice();
  void loadAnimalPictures();

  Peers p_;
  InstrumentViewState view_;
  ImageHandle startPicture_, logo_, correctIcon_, errorIcon_;
  bool animalsTried_ = false;
  std::string deviceNotice_;
  int64_t deviceNoticeFromMs_ = -1;
  int64_t lastFrameUs_ = -1;      // when the last frame was measured
  double measuredFrameRate_ = 0;  // frames per second, averaged over about ten frames
};

}  // namespace sorvane
