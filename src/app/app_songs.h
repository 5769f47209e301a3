#pragma once
// AppSongs: the song catalog, its page (CatalogScreen), and loading the
// chosen exercise through SongLoad, to which it lends the rest of the program
// (instrument names and track slots, accompaniment audio, the instrument's
// range, the key buttons). Play Free returns the keyboard to free play; a
// loaded song shows its keyboard.
//
// Threads: [main] only, and only while no song run goes.

#include <functional>
#include <string>

#include "app/app_play.h"
#include "app/app_song_load.h"
#include "app/app_sound.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "songs/catalog_screen.h"
#include "songs/song_catalog.h"
#include "ui/ui_context.h"

namespace sorvane {

class AppSongs {
 public:
  // Called when the keyboard returns to free play (the application rebuilds
  // the free-play keyboard from its parameters).
  using FreePlay = std::function<void()>;

  // `userCatalog`: the user's own song folder, listed after the shipped ones (empty: none).
  AppSongs(const Clock& clock, AppSound& sound, AppPlay& play, const std::string& resourceDir,
           const std::string& userCatalog, bool midiOut, Log& log);

  // Step 14: the catalog folder and its page.  [main]
  // `communicate`: "Communicate" is offered on the catalog page.
  void setup(Graphics& g, const UiContext& ui, const ButtonLook& look, FreePlay freePlay, bool communicate);
  // A song was chosen: load it and show its keyboard; on failure back to
  // free play. True when it loaded, with `out` filled.  [main]
  bool loadSong(const std::string& path, const UiContext& ui, LoadedSong* out);
  SongLoad& loader() { return load_; }
  void playFree();

  CatalogScreen& screen() { return screen_; }
  const CatalogScreen& screen() const { return screen_; }
  const std::string& loadedSong() const { return loaded_; }

 private:
  SongEnvironmentCalls environment();

  AppSound& sound_;
  AppPlay& play_;
  bool midiOut_;
  std::string resourceDir_;
  Log& log_;
  SongLoad load_;
  SongCatalog catalog_;
  CatalogScreen screen_;
  FreePlay freePlay_;
  const UiContext* ui_ = nullptr;
  std::string loaded_;
};

}  // namespace sorvane
