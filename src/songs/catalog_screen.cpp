#include "songs/catalog_screen.h"

namespace sorvane {

void CatalogScreen::setup(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& iconDir) {
  CatalogLook pageLook;
  pageLook.songIcon = g.loadImage(iconDir + "song.png");
  pageLook.folderIcon = g.loadImage(iconDir + "folder.png");
  pageLook.playFreeIcon = g.loadImage(iconDir + "playFree.png");
  pageLook.dwellTime = look.dwellTime;
  pageLook.aliveTime = look.aliveTime;
  pageLook.normal = look.normal;
  pageLook.selected = look.selected;
  page_ = std::make_unique<CatalogPage>(catalog_, pageLook);
  page_->build(catalog_.shownFolder(), ui);
  ButtonLook back = look;
  back.normal = look.selected;  // drawn in the selected colour
  backButton_ = makeIconButton(g, ui, back, "Back", 0.7f, 0.12f, 0.11f, iconDir + "back.png");
  selectButton_ = makeIconButton(g, ui, look, "Select", 0.93f, 0.12f, 0.11f, iconDir + "correct.png");
}

void CatalogScreen::update(UiContext& ui, CommandSink& out) {
  if (!page_) return;
  if (page_->update(ui) != CatalogPage::Event::None) out.post(CommandKind::ResetProgress);
  backButton_.hidden = catalog_.atRoot();
  if (!backButton_.hidden) {
    backButton_.update(ui);
    if (backButton_.fired) page_->back(ui);
  }
  selectButton_.update(ui);
  if (selectButton_.fired) select(ui, out);
}

void CatalogScreen::select(UiContext& ui, CommandSink& out) {
  switch (page_->select(ui)) {
    case SongCatalog::Action::EnteredFolder:
      out.post(CommandKind::ResetProgress);
      return;
    case SongCatalog::Action::PlayFree:
      out.post(CommandKind::ClosePage);
      out.post(CommandKind::PlayFree);
      return;
    case SongCatalog::Action::LoadExercise: {
      out.post(CommandKind::ClosePage);
      const CatalogEntry* entry = catalog_.selectedEntry();
      if (!entry) return;
      Command load;
      load.kind = CommandKind::LoadSong;
      load.source = CommandSource::Dwell;
      load.text = entry->path;
      out.post(std::move(load));
      return;
    }
    case SongCatalog::Action::None:
      out.post(CommandKind::ClosePage);
      return;
  }
}

void CatalogScreen::draw(Graphics& g, const UiContext& ui) const {
  if (!page_) return;
  page_->draw(g, ui);
  if (!backButton_.hidden) backButton_.draw(g, ui);
  selectButton_.draw(g, ui);
}

}  // namespace sorvane
