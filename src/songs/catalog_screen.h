#pragma once
// The catalog as a page: the grid of songs and folders (CatalogPage) with
// its "Back" and "Select" buttons. Choosing posts commands: a song to load,
// Play Free, or closing the page. Covers the screen and blocks playing.
// With a song chosen it also offers the practice settings: the mode
// selector, "Visual Guide", "Audio Guide" (with rhythm), "Silence Errors",
// and the "transpose" (with rhythm) or "Notes per;step" stepper.
//
// Threads: [main] only.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "settings/exercise_mode.h"
#include "songs/catalog_page.h"
#include "ui/button_group.h"
#include "songs/song_catalog.h"
#include "ui/confirmation.h"
#include "ui/control_factory.h"
#include "ui/page.h"

namespace sorvane {

// What the practice settings show; the application fills it every frame.
struct PracticeSettingsState {
  ExerciseMode mode = ExerciseMode::PlayWithRhythm;
  bool visualGuide = true, audioGuide = true, silenceErrors = false;
  int transpose = 0;
  int notesPerStep = 2;
};

class CatalogScreen final : public Page {
 public:
  static constexpr const char* kName = "catalog";

  explicit CatalogScreen(SongCatalog& catalog) : catalog_(catalog) {}

  // `communicate`: "communicationCommand" is set, so "Communicate" is offered.
  void setup(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& iconDir,
             bool communicate = false);
  // The stars of a song's button (0..5); set before setup.
  void setStars(std::function<int(const std::string& songPath)> stars) { stars_ = std::move(stars); }
  // A run was scored: the songs' stars are read again.
  void refreshStars() {
    if (page_) page_->refreshStars();
  }
  // The last chosen song did not load: Play Free is selected again.
  void loadFailed(bool midiMissing) {
    if (page_) page_->loadFailed(midiMissing);
  }

  const char* name() const override { return kName; }
  void update(UiContext& ui, CommandSink& out) override;
  void draw(Graphics& g, const UiContext& ui) const override;
  bool blocksPlaying() const override { return true; }
  bool takesGaze() const override { return true; }

  const CatalogPage* grid() const { return page_.get(); }
  bool practiceSettingsOffered() const;
  const ButtonGroup& modeGroup() const { return modeGroup_; }

  PracticeSettingsState practice;

 private:
  void select(UiContext& ui, CommandSink& out);

  SongCatalog& catalog_;
  std::unique_ptr<CatalogPage> page_;
  void updateQuit(UiContext& ui, CommandSink& out);
  void setupPracticeSettings(const ControlFactory& f);
  void updatePracticeSettings(UiContext& ui, CommandSink& out);
  void drawPracticeSettings(Graphics& g, const UiContext& ui) const;

  ButtonGroup modeGroup_;
  DwellButton visualGuide_, audioGuide_, silenceErrors_;
  ValueStepper transpose_, notesPerStep_;

  DwellButton selectButton_, backButton_, quitButton_, communicateButton_;
  ImageHandle quitIcon_, quitPendingIcon_;
  Confirmation quitConfirm_;
  bool communicate_ = false;
  std::function<int(const std::string&)> stars_;
};

}  // namespace sorvane
