/*
 * Builds and runs the options page: an instrument grid placed by instrumentGridPlace, plus toggles
 * and buttons on the right. When there are more than 16 instruments, the grid shows 14 at a time.
 * setup keeps pointers to the parameter record and the main screen, and both must outlive the
 * page. The distance and reverb toggles write into that record and post ParametersChanged, while
 * the other controls only post commands. The octave buttons belong to the main screen and are
 * updated and drawn through it. selectEntry and follow push outside state into the buttons.
 */
#include "ui/options_page.h"

#include <cmath>
#include <tuple>

#include "ui/main_screen.h"

namespace sorvane {

namespace {

void postChanged(CommandSink& out, const std::string& what) { out.post(CommandKind::ParametersChanged, what); }

}  // namespace

GridPlace instrumentGridPlace(int index, int count) {
  GridPlace p;
  // n = ceil(sqrt(count)), at least 1, so 10 instruments give a 4 x 4 grid. Paged entries are
  // reduced modulo 14, so entry 20 lands in cell 6: column 2, row 1.
  p.n = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
  if (count > kMaxUnpagedInstruments) {
    p.n = 4;
    index %= kInstrumentsPerPage;
  }
  p.column = index % p.n;
  p.row = index / p.n;
  const float n = static_cast<float>(p.n);
  // The grid fills the left 60 % of the width. For n = 4, column 2 and row 1 give x = 0.375, y =
  // 0.3875 and size 0.12.
  p.x = (static_cast<float>(p.column) + 0.5f) / n * 0.6f;
  p.y = (static_cast<float>(p.row) + 0.55f) / n;
  p.size = 0.48f / n;
  return p;
}

void OptionsPage::setup(const ControlFactory& f, const InstrumentCatalog& catalog, bool greekNames,
                        bool hideFullscreen, ParameterRecord& record, MainScreen& octaves) {
  record_ = &record;
  octaves_ = &octaves;
  grid.clear();
  const int count = catalog.size();
  for (int i = 0; i < count; ++i) {
    const InstrumentEntry& e = catalog.entries()[static_cast<size_t>(i)];
    const GridPlace p = instrumentGridPlace(i, count);
    DwellButtonSetup s;
    // The Greek name is used only when it is asked for and is not empty.
    s.text = greekNames && !e.nameGr.empty() ? e.nameGr : e.name;
    s.centreX = p.x;
    s.centreY = p.y;
    s.size = p.size;
    s.dwellTime = f.look().dwellTime;
    s.aliveTime = f.look().aliveTime;
    s.colorNormal = f.look().normal;
    s.colorSelected = f.look().selected;
    s.soundNumber = 1;
    if (!e.iconPath.empty()) s.iconSelected = f.image(e.iconPath);
    DwellButton b;
    b.setup(s, f.ui());
    b.labelBelowIcon = true;
    b.doubleRing = drawnWide(e);
    grid.push_back(std::move(b));
  }
  for (auto [button, cell, text] : {std::tuple{&previous, kInstrumentsPerPage, "previous"},
                                    std::tuple{&next, kInstrumentsPerPage + 1, "next"}}) {
    // Cells 14 and 15 of the 4 x 4 grid are row 3, columns 2 and 3.
    const GridPlace p = instrumentGridPlace(cell, kMaxUnpagedInstruments);  // the 4 x 4 grid's last cells
    ButtonSpec b{text, p.x, p.y, p.size};
    b.momentary = true;
    *button = f.button(b);
  }
  page_ = 0;
  ButtonSpec full{"Fullscreen", 0.75f, 0.88f, 0.11f, "FullscreenOff.png", "FullscreenOn.png"};
  full.labelBelow = true;
  fullscreen = f.button(full);
  fullscreenHidden = hideFullscreen;
  fullscreen.hidden = hideFullscreen;
  distanceToVolume = f.button({kDistanceToVolume, 0.75f, 0.12f, 0.11f});
  reverb = f.button({"Reverb", 0.75f, 0.3733f, 0.11f});
  ButtonSpec ch{"chords", 0.75f, 0.6267f, 0.11f, "chord.png"};
  ch.labelBelow = true;
  chords = f.button(ch);
  ButtonSpec adv{"Advanced", 0.93f, 0.88f, 0.11f, "advanced.png"};
  adv.sound = 2;
  advanced = f.button(adv);
  ButtonSpec sel{"Select", 0.93f, 0.12f, 0.11f, "correct.png"};
  sel.momentary = true;
  sel.sound = 2;
  select = f.button(sel);
  // Set after creation, so Select is drawn in the selected colour even when it is not selected.
  select.colorNormal = f.look().selected;  // drawn in the selected colour
  follow(record);
}

void OptionsPage::follow(const ParameterRecord& r) {
  distanceToVolume.selected = r.distanceControlsVolume;
  reverb.selected = r.reverb;
}

void OptionsPage::selectEntry(int index) {
  // Radio selection: an index of -1 or one out of range clears every entry, and the page moves
  // only for a paged grid and an index of 0 or more.
  for (size_t i = 0; i < grid.size(); ++i) grid[i].selected = static_cast<int>(i) == index;
  if (paged() && index >= 0) page_ = index / kInstrumentsPerPage;
}

// Clearing Advanced on open lets it fire into the selected state again, which is the only fire
// that opens the advanced page.
void OptionsPage::opened(const UiContext& /*ui*/) { advanced.selected = false; }

void OptionsPage::update(UiContext& ui, CommandSink& out) {
  if (!fullscreenHidden) {
    fullscreen.update(ui);
    if (fullscreen.fired) out.post(CommandKind::FullscreenSet, fullscreen.selected ? 1 : 0);
  }
  for (size_t i = 0; i < grid.size(); ++i) {
    // Entries on other pages are neither updated nor drawn.
    if (!onPage(i)) continue;
    grid[i].update(ui);
    if (grid[i].fired) out.post(CommandKind::SelectInstrument, static_cast<int>(i));
  }
  if (previousOffered()) {
    previous.update(ui);
    // page_ stays within range because each button is offered only while a page exists in its
    // direction.
    if (previous.fired) --page_;
  }
  if (nextOffered()) {
    next.update(ui);
    if (next.fired) ++page_;
  }
  // Before setup, octaves_ is null and the octave buttons are skipped.
  if (octaves_) octaves_->updateOctaveButtons(ui, out, true);
  distanceToVolume.update(ui);
  if (distanceToVolume.fired) {
    record_->distanceControlsVolume = distanceToVolume.selected;
    postChanged(out, distanceToVolume.name);
  }
  chords.update(ui);
  if (chords.fired) out.post(CommandKind::ChordsSet, chords.selected ? 1 : 0);
  reverb.update(ui);
  if (reverb.fired) {
    record_->reverb = reverb.selected;
    postChanged(out, reverb.name);
  }
  advanced.update(ui);
  if (advanced.fired && advanced.selected) {
    out.post(CommandKind::OpenPage, std::string("advanced"));
  }
  select.update(ui);
  if (select.fired) out.post(CommandKind::ConfirmOptions);
}

void OptionsPage::draw(Graphics& g, const UiContext& ui) const {
  if (!fullscreenHidden) fullscreen.draw(g, ui);
  for (size_t i = 0; i < grid.size(); ++i)
    if (onPage(i)) grid[i].draw(g, ui);
  if (previousOffered()) previous.draw(g, ui);
  if (nextOffered()) next.draw(g, ui);
  if (octaves_) octaves_->drawOctaveButtons(g, ui);
  distanceToVolume.draw(g, ui);
  chords.draw(g, ui);
  reverb.draw(g, ui);
  advanced.draw(g, ui);
  select.draw(g, ui);
}

}  // namespace sorvane
