#pragma once
// AppPages: the pages and what they show. Owns the page stack, the main
// screen (with its volume and parameters pages and song controls), the
// options, advanced and gaze check pages (the catalog page is AppSongs'),
// the dwell and alive times every button shares, and the global progress
// reset after a choice. Every frame the pages show the state their owners
// keep (levels, modes and toggles, the keyboard's values, the song's run);
// the pages' own changes come back as commands.
//
// Threads: [main] only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_devices.h"
#include "app/app_gaze.h"
#include "app/app_keyboard.h"
#include "app/app_play.h"
#include "app/app_song_run.h"
#include "app/app_songs.h"
#include "app/app_sound.h"
#include "app/app_window.h"
#include "app/keyboard_modes.h"
#include "app/page_stack.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/window_host.h"
#include "settings/persisted_parameters.h"
#include "settings/text_settings.h"
#include "ui/advanced_page.h"
#include "ui/command.h"
#include "ui/gaze_check_page.h"
#include "ui/main_screen.h"
#include "ui/options_page.h"
#include "ui/ui_context.h"

namespace sorvane {

class AppPages {
 public:
  // What the pages show and act on; all must outlive this object.
  struct Peers {
    const Clock& clock;
    WindowHost& window;
    Graphics& graphics;
    UiContext& ui;
    ParameterRecord& record;
    const KeyboardModes& modes;
    AppSound& sound;
    AppPlay& play;
    AppKeyboard& keyboard;
    AppSongs& songs;
    AppSongRun& songRun;
    AppGaze& gaze;
    const AppWindow& appWindow;
    LogLine log;
    AppEvents* events;  // may be null
  };
  explicit AppPages(Peers peers);

  // The dwell and alive times from the record.  [setup, and whenever it changes]
  void followRecord();
  const uint32_t* dwellTime() const { return &dwellTimeUs_; }
  const uint32_t* aliveTime() const { return &aliveTimeUs_; }
  // Builds the pages; the main screen is the bottom one.  [setup]
  void setup(const ControlFactory& factory, const TextSettings& text, const AdvancedPageSetup& advanced);
  void showMidiPorts();
  void setCalibrationLabel(const std::string& label);
  // A second start's flags: "-ASIO_ON" selects the interface button, "-midi"
  // also locks "MIDI OUT" on.
  void forwardedFlags(bool asio, bool midi);

  // OpenPage, ClosePage, ResetProgress, ToggleAdvancedPage, SelectInstrument
  // (the options page's grid), ConfirmOptions ("Select").
  void handle(const Command& command);
  // Every control shows the record again (factory reset), the main screen
  // back to its start arrangement, the catalog page closed.
  void follow(const ParameterRecord& record);
  // Every button's progress starts afresh for two frames.
  void resetProgress();
  bool progressReset() const;

  // Every frame, before the pages update: what they show.
  void show();
  // "Mute" shows whether the gaze is muted (a pause mutes it).
  void showMuted() { main_.muteButton().selected = p_.play.routing().muted.load(); }
  // The top page's controls; what they ask for goes into `posted`.
  void update(CommandList& posted);
  void draw(Graphics& g) const;

  const Page* top() const { return stack_.top(); }
  bool blocksPlaying() const { return stack_.blocksPlaying(); }
  bool isOpen(const Page* page) const { return stack_.isOpen(page); }
  // The MIDI controllers chosen to receive the gaze distance.
  std::vector<DistanceControl> distanceControls(const std::vector<int>& midiccDistance) const;
  // The radius preview after a radius stepper changed, with the steppers' values.
  bool radiusPreview(int64_t nowMs) const { return top() == &advanced_ && advanced_.radiusPreview(nowMs); }
  int outerStepper() const { return advanced_.outer.value; }
  int innerStepper() const { return advanced_.inner.value; }

  MainScreen& mainScreen() { return main_; }
  const MainScreen& mainScreen() const { return main_; }
  const OptionsPage& optionsPage() const { return options_; }
  const AdvancedPage& advancedPage() const { return advanced_; }
  GazeCheckPage& gazeCheckPage() { return gazeCheck_; }

 private:
  Page* pageNamed(const std::string& name);
  void open(const std::string& name);
  void close(Page* page);
  void confirmOptions();
  void showMainScreen();
  void showInstrument();

  Peers p_;
  PageStack stack_;
  MainScreen main_;
  OptionsPage options_;
  AdvancedPage advanced_;
  GazeCheckPage gazeCheck_;
  uint32_t dwellTimeUs_ = 1000000;  // shared by every dwell button
  uint32_t aliveTimeUs_ = 1500000;
  int64_t progressResetUntil_ = 0;  // microseconds
  int instrumentAtOpen_ = 0;        // user instrument when the options page opened
  int guideAtOpen_ = 0;
  int shownInstrument_ = -1;        // the user instrument the options page and icon show
  int shownDeviceMenu_ = -1;        // the device menu version the advanced page lists
};

}  // namespace sorvane
