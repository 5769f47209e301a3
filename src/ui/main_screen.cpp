/*
 * Lays out, updates and draws the main screen's dwell buttons from the state that the application
 * fills in, and posts what they ask for as commands. Each update first runs arrange, which moves
 * the octave buttons and Mute for the current mode. It then runs either the reduced hidden-mode
 * set or updateMainControls, and shownButtons applies the same conditions so that the buttons
 * drawn are the ones that respond. "Hide Buttons" needs two fires through hideConfirm_, and its
 * label is restored when the confirmation lapses. The volume page or the parameters page, then the
 * song controls, update and draw after the buttons.
 */
#include "ui/main_screen.h"

#include "ui/label.h"

namespace sorvane {

namespace {

constexpr const char* kHideText = "Hide Buttons";
constexpr const char* kShowText = "Show Buttons";
constexpr const char* kAreYouSure = "Are you sure?";

}  // namespace

void drawOctaveNumber(Graphics& g, const DwellButton& up, const DwellButton& down, int referenceNote,
                      int transpose) {
  const int sum = referenceNote + transpose;
  // Computes floor(sum / 12) - 1, rounding down for negative sums too. Examples: 60 gives 4, 59
  // gives 3, and -1 gives -2.
  const int octave = (sum >= 0 ? sum / 12 : -((-sum + 11) / 12)) - 1;
  const Point a = up.pixelCentre(g.width(), g.height());
  const Point b = down.pixelCentre(g.width(), g.height());
  const std::string text = std::to_string(octave);
  g.setColor(Color(255, 255, 255));
  // Centres the number horizontally midway between the two button centres, with the baseline 0.3
  // of a line height below their midpoint.
  g.text(FontSize::Medium, text, (a.x + b.x) * 0.5f - g.textWidth(FontSize::Medium, text) * 0.5f,
         (a.y + b.y) * 0.5f + g.lineHeight(FontSize::Medium) * 0.3f);
}

void MainScreen::setup(const ControlFactory& f, const std::vector<KeyLayout>& scales,
                       const std::vector<ChordSet>& chordSets, const ParameterRecord& record) {
  // Stop/Play shares its place with Parameters, and Pause shares its place with Catalog. freePlay
  // picks between the first pair; the second pair are shown under different conditions.
  stopPlay_ = f.button({"Stop/Play", 0.07f, 0.11f, 0.1f, "stop.png", "play.png"});
  pause_ = f.button({"Pause", 0.06f, 0.89f, 0.1f, "play.png", "pause.png"});
  ButtonSpec catalog{"Catalog", 0.06f, 0.89f, 0.1f, "catalog.png"};
  catalog.momentary = true;
  catalog.sound = 2;
  catalog_ = f.button(catalog);
  ButtonSpec options{"Options", 0.18f, 0.89f, 0.1f};
  options.momentary = true;
  options.sound = 2;
  options_ = f.button(options);
  options_.iconScale = 0.75f;
  parameters_ = f.button({"Parameters", 0.07f, 0.11f, 0.1f, "parameters.png"});
  volume_ = f.button({"Volume", 0.2f, 0.11f, 0.09f, "volume.png"});
  mute_ = f.button({"Mute", 0.06f, 0.5f, 0.09f, "mute.png"});
  hideButtons_ = f.button({kHideText, 0.85f, 0.76f, 0.085f});
  hideButtons_.momentary = true;
  ButtonSpec up{"octave+", 0.93f, 0.385f, 0.11f, "octaveUp.png"};
  up.momentary = true;
  octaveUp_ = f.button(up);
  ButtonSpec down{"octave-", 0.93f, 0.615f, 0.11f, "octaveDown.png"};
  down.momentary = true;
  octaveDown_ = f.button(down);
  // Setup always returns to visible mode with no pending confirmation.
  hidden_ = false;
  hideConfirm_.cancel();
  volumePage.setup(f, 1.0f, 0.5f);
  parametersPage.setup(f, scales, chordSets, record);
  songControls.setup(f, record.notesPerStep);
}

void MainScreen::placeOctaveButtons(float upX, float upY, float downX, float downY, float size,
                                    const UiContext& ui) {
  octaveUp_.centreX = upX;
  octaveUp_.centreY = upY;
  octaveDown_.centreX = downX;
  octaveDown_.centreY = downY;
  octaveUp_.setSize(size, ui);
  octaveDown_.setSize(size, ui);
}

void MainScreen::closeParametersPage() {
  if (!parameters_.selected) return;
  parameters_.selected = false;
}

void MainScreen::updateHideButtons(UiContext& ui) {
  const int64_t now = ui.clock ? ui.clock->millis() : 0;
  hideButtons_.update(ui);
  // Without a fire, the selection is forced back to the mode, so the button shows hidden_ rather
  // than its own toggling.
  if (!hideButtons_.fired) {
    hideButtons_.selected = hidden_;
    return;
  }
  // The first fire only arms the confirmation and asks the question. Any other step toggles the
  // mode and restores the matching label.
  if (hideConfirm_.fire(now) == Confirmation::Step::Armed) {
    hideButtons_.label = prepareLabel(kAreYouSure);
  } else {
    hidden_ = !hidden_;
    hideButtons_.label = prepareLabel(hidden_ ? kShowText : kHideText);
  }
  hideButtons_.selected = hidden_;
}

// With a song the right side holds the song controls as well, and the
// guidance sends the eyes to the rest areas at (0.05 W, 0.5 H) and
// (0.95 W, 0.5 H): the octave buttons sit below the right rest area, "Mute"
// above the left one, "Hide Buttons" inside the bottom-right corner, each on
// its side and in its order, none on another or on the ring.
void MainScreen::arrange(const UiContext& ui, bool optionsPage) {
  // There are four placements: hidden mode at the right edge; the options page or no song at the
  // start positions; the parameters page open, at the left beside it; and a song, below the right
  // rest area.
  if (hidden_ && !optionsPage) {
    placeOctaveButtons(0.95f, 0.3f, 0.95f, 0.7f, 0.09f, ui);
  } else if (optionsPage || !state.songLoaded) {
    if (parametersOpen() && !optionsPage) {
      placeOctaveButtons(0.14f, 0.34f, 0.05f, 0.34f, 0.075f, ui);
    } else {
      placeOctaveButtons(0.93f, 0.385f, 0.93f, 0.615f, 0.11f, ui);
    }
  } else {
    placeOctaveButtons(0.95f, 0.6f, 0.95f, 0.765f, 0.08f, ui);
  }
  mute_.centreY = state.songLoaded ? 0.32f : 0.5f;
}

void MainScreen::updateOctaveButtons(UiContext& ui, CommandSink& out, bool optionsPage) {
  // The options page calls with true, which places the buttons at the start positions whatever the
  // main screen's mode.
  if (optionsPage) arrange(ui, true);
  octaveUp_.update(ui);
  if (octaveUp_.fired) out.post(CommandKind::OctaveStep, 1);
  octaveDown_.update(ui);
  if (octaveDown_.fired) out.post(CommandKind::OctaveStep, -1);
}

void MainScreen::postOpen(CommandSink& out, const char* page) { out.post(CommandKind::OpenPage, std::string(page)); }

void MainScreen::update(UiContext& ui, CommandSink& out) {
  const int64_t now = ui.clock ? ui.clock->millis() : 0;
  arrange(ui, false);
  // The lapse is checked every update, including in hidden mode, so an armed question does not
  // stay on the button.
  if (hideConfirm_.lapsed(now)) hideButtons_.label = prepareLabel(hidden_ ? kShowText : kHideText);
  if (hidden_) {
    updateHideButtons(ui);
    mute_.update(ui);
    if (mute_.fired) out.post(CommandKind::MuteSet, mute_.selected ? 1 : 0);
    // In hidden mode the octave buttons update even when octaveButtonsOffered is false.
    updateOctaveButtons(ui, out);
    return;
  }
  updateMainControls(ui, out);
}

void MainScreen::updateMainControls(UiContext& ui, CommandSink& out) {
  const MainScreenState& s = state;
  // pageOpen is taken before Volume updates, so a page opened in this frame gates Catalog, Options
  // and Mute only from the next frame.
  const bool pageOpen = volume_.selected || parametersOpen();
  if (!s.playing && !pageOpen) {
    catalog_.update(ui);
    if (catalog_.fired) postOpen(out, "catalog");
    options_.update(ui);
    if (options_.fired) postOpen(out, "options");
  }
  if (s.playingWithRhythm) {
    // Forcing the selection before update makes a fire toggle from the song's actual pause state.
    pause_.selected = s.paused;  // a free part pauses, a key resumes: the button shows the song
    pause_.update(ui);
    if (pause_.fired) out.post(CommandKind::TogglePause, pause_.selected ? 1 : 0);
  }
  if (s.freePlay) {
    parameters_.update(ui);
    // Re-arranging at once moves the octave buttons beside the parameters page in the same frame.
    if (parameters_.fired) arrange(ui, false);
  } else {
    stopPlay_.selected = s.playing;
    stopPlay_.update(ui);
    if (stopPlay_.fired) out.post(CommandKind::StopPlay, stopPlay_.selected ? 1 : 0);
  }
  volume_.update(ui);
  if (!pageOpen) {
    mute_.update(ui);
    if (mute_.fired) out.post(CommandKind::MuteSet, mute_.selected ? 1 : 0);
  }
  if (s.hideButtonsOffered) updateHideButtons(ui);
  if (octaveButtonsOffered()) updateOctaveButtons(ui, out);
  // When both pages are selected, the volume page takes precedence.
  if (volume_.selected) {
    volumePage.update(ui, out, s.hasAccompaniment);
  } else if (parametersOpen()) {
    parametersPage.update(ui, out, s.scaleSelected, s.semitonesAllowed);
  }
  if (songControlsOffered()) songControls.update(ui, out, s.practiceMode, s.songControlsLocked, !volume_.selected);
}

void MainScreen::drawOctaveButtons(Graphics& g, const UiContext& ui) const {
  octaveUp_.draw(g, ui);
  octaveDown_.draw(g, ui);
  drawOctaveNumber(g, octaveUp_, octaveDown_, state.referenceNote, state.transpose);
}

MainScreen::Shown MainScreen::shownButtons() const {
  const MainScreenState& s = state;
  Shown shown;
  if (hidden_) {
    // At most seven buttons are added, which fits the eight slots of Shown.
    shown.add(hideButtons_);
    shown.add(mute_);
    return shown;
  }
  const bool pageOpen = volume_.selected || parametersOpen();
  if (!s.playing && !pageOpen) {
    shown.add(catalog_);
    shown.add(options_);
  }
  if (s.playingWithRhythm) shown.add(pause_);
  shown.add(s.freePlay ? parameters_ : stopPlay_);
  shown.add(volume_);
  if (!pageOpen) shown.add(mute_);
  if (s.hideButtonsOffered) shown.add(hideButtons_);
  return shown;
}

void MainScreen::draw(Graphics& g, const UiContext& ui) const {
  drawStill(g, ui);
  drawLive(g, ui);
}

void MainScreen::drawStill(Graphics& g, const UiContext& ui) const {
  const Shown shown = shownButtons();
  // drawStill and drawLive each build the list again from the same state, so they cover the same
  // buttons.
  for (int i = 0; i < shown.count; ++i) shown.buttons[i]->drawStill(g, ui);
}

void MainScreen::drawLive(Graphics& g, const UiContext& ui) const {
  const Shown shown = shownButtons();
  for (int i = 0; i < shown.count; ++i) shown.buttons[i]->drawLive(g, ui);
  drawOctaveButtons(g, ui);
  // Hidden mode draws no pages and no song controls, only the buttons and octave controls above.
  if (hidden_) return;
  const MainScreenState& s = state;
  if (volume_.selected) {
    volumePage.draw(g, ui, s.hasAccompaniment);
  } else if (parametersOpen()) {
    parametersPage.draw(g, ui, s.scaleSelected, s.semitonesAllowed);
  }
  if (songControlsOffered()) songControls.draw(g, ui, s.practiceMode, !volume_.selected);
}

}  // namespace sorvane
