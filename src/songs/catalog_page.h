#pragma once
// The grid of the catalog screen: one dwell button per exercise or folder of
// the shown catalog folder and the Play Free button, built from SongCatalog.
// CatalogScreen owns the Select and Back buttons and calls select() and
// back() when they fire. A song's button shows its best score as stars
// (CatalogLook::stars) and its level, when the file name gives one, as a
// first label line "Level N". Owned by App; main thread only.

#include <functional>
#include <string>
#include <vector>

#include "songs/song_catalog.h"
#include "ui/dwell_button.h"

namespace sorvane {

struct CatalogLook {
  ImageHandle songIcon;
  ImageHandle folderIcon;
  ImageHandle playFreeIcon;
  const uint32_t* dwellTime = nullptr;  // shared microseconds
  const uint32_t* aliveTime = nullptr;
  Color normal{255, 255, 255};
  Color selected{255, 220, 120};
  // Stars (0..5) of a song's button from its path; none shown when empty.
  std::function<int(const std::string& songPath)> stars;
};

class CatalogPage {
 public:
  enum class Event { None, EntrySelected, PlayFreeSelected };

  CatalogPage(SongCatalog& catalog, const CatalogLook& look) : catalog_(catalog), look_(look) {}

  // Lists the catalog's shown folder and makes its buttons.
  void build(const std::string& path, const UiContext& ctx);
  // Runs the buttons. EntrySelected: the caller sets the transpose value to 0.
  // PlayFreeSelected: the caller returns the mode selector to "Play;with rhythm"
  // and the number of keys to the persisted note count.
  Event update(UiContext& ctx);
  // The buttons' still parts as a cached layer (so it must come first in the
  // frame, after the clear), their live parts on top. drawStill/drawLive let
  // a screen put its own buttons into the same layer.
  void draw(Graphics& g, const UiContext& ctx) const;
  void drawStill(Graphics& g, const UiContext& ctx) const;
  void drawLive(Graphics& g, const UiContext& ctx) const;

  // The Select button fired. EnteredFolder has rebuilt the buttons already.
  SongCatalog::Action select(const UiContext& ctx);
  // The Back button fired; false at the root.
  bool back(const UiContext& ctx);
  // Reads each song's stars again.
  void refreshStars();
  // After an exercise load: a missing MIDI file selects Play Free.
  void loadFailed(bool midiMissing);

  const std::vector<DwellButton>& entryButtons() const { return buttons_; }
  const DwellButton& playFreeButton() const { return playFree_; }
  // The page buttons of a folder too long for one grid.
  const DwellButton& previousButton() const { return previous_; }
  const DwellButton& nextButton() const { return next_; }

 private:
  void makeButtons(const UiContext& ctx);
  void showSelection();
  DwellButton makeButton(const CatalogEntry& e, const ImageHandle& icon, const UiContext& ctx) const;
  bool previousOffered() const { return catalog_.paged() && catalog_.page() > 0; }
  bool nextOffered() const { return catalog_.paged() && catalog_.page() + 1 < catalog_.pageCount(); }

  SongCatalog& catalog_;
  CatalogLook look_;
  std::vector<DwellButton> buttons_;  // one per catalog entry, same order
  DwellButton playFree_, previous_, next_;
};

}  // namespace sorvane
