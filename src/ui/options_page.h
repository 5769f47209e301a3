#pragma once
// The options page: the instrument grid, "Fullscreen", "Distance to;Volume
// ON/OFF", "Reverb", "chords", "Advanced" (opens the advanced page) and
// "Select" (closes the page and reloads the instruments that changed). The
// toggles write their parameters into the persisted record when they fire;
// what needs the rest of the program is posted as a command. It is open
// while the "Options" button is selected; covers the screen and blocks
// playing.
//
// Threads: [main] only.

#include <functional>
#include <string>
#include <vector>

#include "settings/persisted_parameters.h"
#include "sound/instrument_catalog.h"
#include "ui/control_factory.h"
#include "ui/page.h"

namespace sorvane {

class MainScreen;

// Place and size of entry `index` in the grid of `count` instruments: an
// n x n grid, n the ceiling of the square root of the count. More than
// kMaxUnpagedInstruments page: kInstrumentsPerPage at a time on a 4 x 4
// grid, with "previous" and "next" in its last two cells.
constexpr int kMaxUnpagedInstruments = 16;
constexpr int kInstrumentsPerPage = 14;
struct GridPlace {
  int n = 1, column = 0, row = 0;
  float x = 0, y = 0, size = 0;
};
GridPlace instrumentGridPlace(int index, int count);

// Wide-range instruments get a double ring (and may become the guide).
inline bool drawnWide(const InstrumentEntry& e) { return e.lowerNote <= 41 && e.higherNote > 95; }

class OptionsPage final : public Page {
 public:
  static constexpr const char* kName = "options";
  // The toggle's name, as its ParametersChanged names it.
  static constexpr const char* kDistanceToVolume = "Distance to;Volume ON/OFF";

  // `octaves` lends its octave buttons (the same ones as on the main screen).
  void setup(const ControlFactory& f, const InstrumentCatalog& catalog, bool greekNames, bool fullscreenHidden,
             ParameterRecord& record, MainScreen& octaves);

  const char* name() const override { return kName; }
  void opened(const UiContext& ui) override;
  void update(UiContext& ui, CommandSink& out) override;
  void draw(Graphics& g, const UiContext& ui) const override;
  bool blocksPlaying() const override { return true; }
  bool takesGaze() const override { return true; }

  // Marks entry `index` selected (radio) and shows its page.
  void selectEntry(int index);
  bool paged() const { return static_cast<int>(grid.size()) > kMaxUnpagedInstruments; }
  int page() const { return page_; }
  bool onPage(size_t index) const { return !paged() || static_cast<int>(index) / kInstrumentsPerPage == page_; }
  void setFullscreen(bool on) { fullscreen.selected = on; }
  // The record's toggles pushed into the buttons (factory reset).
  void follow(const ParameterRecord& record);

  std::vector<DwellButton> grid;
  DwellButton previous, next;  // the grid's page buttons, offered while it pages
  DwellButton fullscreen, distanceToVolume, reverb, chords, advanced, select;
  bool fullscreenHidden = false;

 private:
  bool previousOffered() const { return paged() && page_ > 0; }
  bool nextOffered() const { return paged() && (page_ + 1) * kInstrumentsPerPage < static_cast<int>(grid.size()); }

  ParameterRecord* record_ = nullptr;
  MainScreen* octaves_ = nullptr;
  int page_ = 0;
};

}  // namespace sorvane
