#include "app/app_songs.h"

#include <iostream>

namespace sorvane {
namespace {

DwellButton makeButton(Graphics& g, const UiContext& ui, const SongLook& look, const std::string& text,
                       float x, float y, float size, const std::string& icon) {
  DwellButtonSetup s;
  s.text = text;
  s.centreX = x;
  s.centreY = y;
  s.size = size;
  s.dwellTime = look.dwellTime;
  s.aliveTime = look.aliveTime;
  s.colorNormal = look.normal;
  s.colorSelected = look.selected;
  s.momentary = true;
  s.soundNumber = 1;
  if (!icon.empty()) s.iconSelected = g.loadImage(icon);
  DwellButton b;
  b.setup(s, ui);
  return b;
}

}  // namespace

AppSongs::AppSongs(const Clock& clock, AppSound& sound, AppPlay& play, const std::string& resourceDir,
                   bool midiOut)
    : sound_(sound),
      play_(play),
      midiOut_(midiOut),
      resourceDir_(resourceDir),
      load_(clock, environment()),
      catalog_(resourceDir + "catalog") {}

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
  c.rebuildKeys = [this](int n) {
    if (ui_) play_.rebuildKeys(n, *ui_);
  };
  return c;
}

void AppSongs::setup(Graphics& g, const UiContext& ui, const SongLook& look, FreePlay freePlay) {
  ui_ = &ui;
  freePlay_ = std::move(freePlay);
  const std::string icons = resourceDir_ + "icons/";
  CatalogLook pageLook;
  pageLook.songIcon = g.loadImage(icons + "song.png");
  pageLook.folderIcon = g.loadImage(icons + "folder.png");
  pageLook.playFreeIcon = g.loadImage(icons + "playFree.png");
  pageLook.dwellTime = look.dwellTime;
  pageLook.aliveTime = look.aliveTime;
  pageLook.normal = look.normal;
  pageLook.selected = look.selected;
  page_ = std::make_unique<CatalogPage>(catalog_, pageLook);
  page_->build(catalog_.shownFolder(), ui);

  catalogButton_ = makeButton(g, ui, look, "Catalog", 0.06f, 0.89f, 0.1f, icons + "catalog.png");
  catalogButton_.soundNumber = 2;
  SongLook back = look;
  back.normal = look.selected;  // drawn in the selected colour
  backButton_ = makeButton(g, ui, back, "Back", 0.7f, 0.12f, 0.11f, icons + "back.png");
  selectButton_ = makeButton(g, ui, look, "Select", 0.93f, 0.12f, 0.11f, icons + "correct.png");
  const LayoutParams& p = play_.layout().params;
  load_.setParameters(p.keyCount, p.firstNote, p.transpose);
}

bool AppSongs::update(UiContext& ui) {
  if (!page_) return false;
  return open_ ? updatePage(ui) : updateMain(ui);
}

bool AppSongs::updateMain(UiContext& ui) {
  catalogButton_.update(ui);
  if (!catalogButton_.fired) return false;
  play_.allNotesOff();
  open_ = true;
  return true;
}

bool AppSongs::updatePage(UiContext& ui) {
  bool reset = false;
  switch (page_->update(ui)) {
    case CatalogPage::Event::EntrySelected:
      load_.resetTranspose();
      reset = true;
      break;
    case CatalogPage::Event::PlayFreeSelected:
      reset = true;
      break;
    case CatalogPage::Event::None:
      break;
  }
  backButton_.hidden = catalog_.atRoot();
  if (!backButton_.hidden) {
    backButton_.update(ui);
    if (backButton_.fired) page_->back(ui);
  }
  selectButton_.update(ui);
  if (!selectButton_.fired) return reset;
  switch (page_->select(ui)) {
    case SongCatalog::Action::EnteredFolder:
      return true;
    case SongCatalog::Action::PlayFree:
      open_ = false;
      if (freePlay_) freePlay_();
      return true;
    case SongCatalog::Action::LoadExercise:
      loadSelected(ui);
      open_ = false;
      return true;
    case SongCatalog::Action::None:
      open_ = false;
      return true;
  }
  return true;
}

void AppSongs::loadSelected(const UiContext& ui) {
  const CatalogEntry* entry = catalog_.selectedEntry();
  if (!entry) return;
  play_.allNotesOff();
  LoadedSong song;
  if (load_.load(entry->path, &song) == SongLoad::Outcome::Loaded) {
    play_.showExercise(song.layouts, song.chords, song.keysUsed, song.transpose, song.numberOfKeys, ui);
    return;
  }
  // A song that did not load leaves nothing to play: back to free play.
  std::cout << "Could not load " << entry->path << "; back to free play\n";
  page_->loadFailed(true);
  if (freePlay_) freePlay_();
}

void AppSongs::draw(Graphics& g, const UiContext& ui) const {
  if (!page_) return;
  if (!open_) {
    catalogButton_.draw(g, ui);
    return;
  }
  page_->draw(g, ui);
  if (!backButton_.hidden) backButton_.draw(g, ui);
  selectButton_.draw(g, ui);
}

}  // namespace sorvane
