/*
 * Keeps a set of dwell buttons in step with SongCatalog. Building and folder changes regenerate
 * every button from the catalog's entries. Each frame, update runs the visible buttons, feeds
 * their firings back into the catalog's selection and paging, and then copies the selection onto
 * the buttons. Drawing splits every button into a cached still layer and live parts. buttons_ is
 * index-aligned with catalog_.entries(), and refreshStars, showSelection and the update loop all
 * rely on that.
 */
#include "songs/catalog_page.h"

#include "ui/label.h"

namespace sorvane {

void CatalogPage::build(const std::string& path, const UiContext& ctx) {
  catalog_.build(path);
  makeButtons(ctx);
}

DwellButton CatalogPage::makeButton(const CatalogEntry& e, const ImageHandle& icon, const UiContext& ctx) const {
  DwellButtonSetup s;
  // A level of 0 or less means no level. With level 3 and the label "Scales", the text is "Level
  // 3;Scales".
  s.text = e.level > 0 ? "Level " + std::to_string(e.level) + ";" + e.label : e.label;
  s.centreX = e.centreX;
  s.centreY = e.centreY;
  s.size = e.size;
  s.dwellTime = look_.dwellTime;
  s.aliveTime = look_.aliveTime;
  s.colorNormal = look_.normal;
  s.colorSelected = look_.selected;
  s.iconSelected = icon;
  DwellButton b;
  b.setup(s, ctx);
  b.labelBelowIcon = true;
  // A long title gets its own line break, so it stays under its button.
  if (e.level > 0) b.label = "Level " + std::to_string(e.level) + ";" + prepareLabel(e.label);
  return b;
}

void CatalogPage::makeButtons(const UiContext& ctx) {
  buttons_.clear();
  for (const CatalogEntry& e : catalog_.entries())
    buttons_.push_back(makeButton(e, e.kind == CatalogEntry::Kind::Folder ? look_.folderIcon : look_.songIcon, ctx));
  // Both refreshStars and showSelection index buttons_ by entry position, so they must run after
  // the vector is filled.
  refreshStars();
  playFree_ = makeButton(catalog_.playFree(), look_.playFreeIcon, ctx);
  playFree_.labelBelowIcon = true;
  previous_ = makeButton(catalog_.previousButton(), ImageHandle(), ctx);
  previous_.momentary = true;
  next_ = makeButton(catalog_.nextButton(), ImageHandle(), ctx);
  next_.momentary = true;
  showSelection();
}

void CatalogPage::refreshStars() {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const CatalogEntry& e = catalog_.entries()[i];
    // Folders get zero stars and no star display, and so does every entry when no stars callback
    // is set.
    const bool song = e.kind == CatalogEntry::Kind::Exercise && look_.stars;
    buttons_[i].starCount = song ? look_.stars(e.path) : 0;
    buttons_[i].showStars = buttons_[i].starCount > 0;
  }
}

void CatalogPage::showSelection() {
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i].selected = static_cast<int>(i) == catalog_.selectedIndex();
  playFree_.selected = catalog_.playFreeSelected();
}

CatalogPage::Event CatalogPage::update(UiContext& ctx) {
  Event event = Event::None;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // Entries on other pages are neither updated nor drawn, so they cannot fire.
    if (!catalog_.onPage(static_cast<int>(i))) continue;
    buttons_[i].update(ctx);
    if (buttons_[i].fired) {
      catalog_.selectEntry(static_cast<int>(i));
      event = Event::EntrySelected;
    }
  }
  playFree_.update(ctx);
  // This is checked after the entries, so if Play Free fires in the same frame as an entry, its
  // event wins.
  if (playFree_.fired) {
    catalog_.selectPlayFree();
    event = Event::PlayFreeSelected;
  }
  // Turning the page shows other entries; the page buttons stay in place.
  if (previousOffered()) {
    previous_.update(ctx);
    if (previous_.fired) catalog_.previousPage();
  }
  if (nextOffered()) {
    next_.update(ctx);
    if (next_.fired) catalog_.nextPage();
  }
  // This runs last so that firings and page turns above show in every button's selected flag.
  showSelection();
  return event;
}

void CatalogPage::draw(Graphics& g, const UiContext& ctx) const {
  g.beginCachedLayer();
  drawStill(g, ctx);
  g.endCachedLayer();
  drawLive(g, ctx);
}

// The buttons do not overlap, so drawing every still part before any live
// part looks the same as drawing button after button.
void CatalogPage::drawStill(Graphics& g, const UiContext& ctx) const {
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (catalog_.onPage(static_cast<int>(i))) buttons_[i].drawStill(g, ctx);
  playFree_.drawStill(g, ctx);
  if (previousOffered()) previous_.drawStill(g, ctx);
  if (nextOffered()) next_.drawStill(g, ctx);
}

void CatalogPage::drawLive(Graphics& g, const UiContext& ctx) const {
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (catalog_.onPage(static_cast<int>(i))) buttons_[i].drawLive(g, ctx);
  playFree_.drawLive(g, ctx);
  if (previousOffered()) previous_.drawLive(g, ctx);
  if (nextOffered()) next_.drawLive(g, ctx);
}

SongCatalog::Action CatalogPage::select(const UiContext& ctx) {
  SongCatalog::Action a = catalog_.select();
  // Only entering a folder changes the entry list; other actions keep the current buttons.
  if (a == SongCatalog::Action::EnteredFolder) makeButtons(ctx);
  return a;
}

bool CatalogPage::back(const UiContext& ctx) {
  if (!catalog_.back()) return false;
  makeButtons(ctx);
  return true;
}

void CatalogPage::loadFailed(bool midiMissing) {
  catalog_.loadFailed(midiMissing);
  showSelection();
}

}  // namespace sorvane
