/*
 * Connects the song catalog page and the song loader to the sound and keyboard parts of the
 * program. The constructor gives the loader callbacks built by environment(); each captures this,
 * so the loader reaches instruments, accompaniment, the user's note range and key rebuilding
 * without holding those objects. setup stores the UI context and passes the current layout's key
 * count, first note and transposition to the loader. loadSong either shows the loaded song's
 * keyboard and records its path, or falls back to free play through the stored callback.
 */
#include "app/app_songs.h"

namespace sorvane {

// The callbacks handed to load_ read members only when they are called, and screen_ is declared
// after catalog_, so the catalog it is built on already exists.
AppSongs::AppSongs(const Clock& clock, AppSound& sound, AppPlay& play, const std::string& resourceDir,
                   const std::string& userCatalog, bool midiOut, Log& log)
    : sound_(sound),
      play_(play),
      midiOut_(midiOut),
      resourceDir_(resourceDir),
      log_(log),
      load_(clock, environment(), log),
      catalog_(resourceDir + "catalog", userCatalog),
      screen_(catalog_) {}

SongEnvironmentCalls AppSongs::environment() {
  SongEnvironmentCalls c;
  c.instrumentNames = [this] {
    std::vector<std::string> names;
    for (const InstrumentEntry& e : sound_.catalog().entries()) names.push_back(e.name);
    return names;
  };
  c.instrumentLoaded = [this](int i) { return sound_.trackLoaded(i); };
  c.loadInstrument = [this](int i) { sound_.loadTrack(i, midiOut_); };
  c.unloadInstrument = [this](int i) { sound_.unloadTrack(i); };
  // The accompaniment logs its own failures.
  c.loadAccompaniment = [this](const std::string& path) { return sound_.engine().accompaniment().load(path); };
  c.unloadAccompaniment = [this] { sound_.engine().accompaniment().unload(); };
  c.accompanimentLoaded = [this] { return sound_.engine().accompaniment().loaded(); };
  c.setAccompanimentPitch = [this](int t) { sound_.engine().accompaniment().setPitchFromTransposition(t); };
  c.lowestNote = [this] { return sound_.userEntry().lowerNote; };
  c.highestNote = [this] { return sound_.userEntry().higherNote; };
  // Does nothing until setup has stored the UI context in ui_.
  c.rebuildKeys = [this](int n) {
    if (ui_) play_.rebuildKeys(n, *ui_);
  };
  return c;
}

void AppSongs::setup(Graphics& g, const UiContext& ui, const ButtonLook& look, FreePlay freePlay, bool communicate) {
  ui_ = &ui;
  freePlay_ = std::move(freePlay);
  screen_.setup(g, ui, look, resourceDir_ + "icons/", communicate);
  const LayoutParams& p = play_.layout().params;
  load_.setParameters(p.keyCount, p.firstNote, p.transpose);
}

bool AppSongs::loadSong(const std::string& path, const UiContext& ui, LoadedSong* out) {
  // Sounding notes are silenced before the keyboard can be replaced by the song's.
  play_.allNotesOff();
  // A song chosen in the catalog starts untransposed.
  load_.resetTranspose();
  // `out` must point to a LoadedSong; it is dereferenced without a check.
  LoadedSong& song = *out;
  if (load_.load(path, &song) == SongLoad::Outcome::Loaded) {
    play_.showExercise(song.keyboard, ui);
    loaded_ = path;
    return true;
  }
  // A song that did not load leaves nothing to play: back to free play.
  log_.line("Could not load " + path + "; back to free play");
  // The page is flagged before playFree clears loaded_, so loadedSong() then returns an empty
  // path.
  screen_.loadFailed(true);
  playFree();
  return false;
}

void AppSongs::playFree() {
  loaded_.clear();
  if (freePlay_) freePlay_();
}

}  // namespace sorvane
