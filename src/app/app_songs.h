#pragma once
// AppSongs: the "Catalog" button of the main screen, the catalog page with
// its "Select" and "Back" buttons, and loading the chosen exercise through
// SongLoad, to which it lends the rest of the program (instrument names and
// track slots, accompaniment audio, the instrument's range, the key buttons).
// Choosing "Play Free" returns the keyboard to free play; choosing a song
// loads it and shows its keyboard.
//
// Threads: [main] only, and only while no song run goes (none is wired yet).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_play.h"
#include "app/app_sound.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "app/app_song_load.h"
#include "songs/catalog_page.h"
#include "songs/song_catalog.h"
#include "ui/dwell_button.h"
#include "ui/ui_context.h"

namespace sorvane {

struct SongLook {
  const uint32_t* dwellTime = nullptr;
  const uint32_t* aliveTime = nullptr;
  Color normal{255, 255, 255};
  Color selected{255, 255, 255};
};

class AppSongs {
 public:
  // Called when the page returns to free play (the application rebuilds the
  // free-play keyboard from its parameters).
  using FreePlay = std::function<void()>;

  AppSongs(const Clock& clock, AppSound& sound, AppPlay& play, const std::string& resourceDir, bool midiOut);

  // Step 14: the catalog folder and the buttons.  [main]
  void setup(Graphics& g, const UiContext& ui, const SongLook& look, FreePlay freePlay);
  // Per frame while running. True when the frame asks for the global
  // progress reset (a page opened or an entry was chosen).  [main]
  bool update(UiContext& ui);
  void draw(Graphics& g, const UiContext& ui) const;
  bool pageOpen() const { return open_; }


 private:
  bool updateMain(UiContext& ui);
  bool updatePage(UiContext& ui);
  void loadSelected(const UiContext& ui);
  SongEnvironmentCalls environment();

  AppSound& sound_;
  AppPlay& play_;
  bool midiOut_;
  std::string resourceDir_;
  SongLoad load_;
  SongCatalog catalog_;
  std::unique_ptr<CatalogPage> page_;
  DwellButton catalogButton_, selectButton_, backButton_;
  FreePlay freePlay_;
  const UiContext* ui_ = nullptr;
  bool open_ = false;
};

}  // namespace sorvane
