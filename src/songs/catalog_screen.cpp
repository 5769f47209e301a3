/*
 * Runs the catalog screen around a CatalogPage. setup loads the icons, builds the page and the
 * screen's own Back, Select, Quit and Communicate buttons, and creates the practice settings.
 * update turns button firings into commands posted to a CommandSink. draw puts every still part
 * into one cached layer before the live parts. The practice controls never write practice
 * themselves; they mirror it and post the wanted value. update and draw do nothing until setup has
 * created page_.
 */
#include "songs/catalog_screen.h"

#include "ui/label.h"

namespace sorvane {

void CatalogScreen::setup(Graphics& g, const UiContext& ui, const ButtonLook& look, const std::string& iconDir,
                          bool communicate) {
  CatalogLook pageLook;
  pageLook.songIcon = g.loadImage(iconDir + "song.png");
  pageLook.folderIcon = g.loadImage(iconDir + "folder.png");
  pageLook.playFreeIcon = g.loadImage(iconDir + "playFree.png");
  pageLook.dwellTime = look.dwellTime;
  pageLook.aliveTime = look.aliveTime;
  pageLook.normal = look.normal;
  pageLook.selected = look.selected;
  pageLook.stars = stars_;
  page_ = std::make_unique<CatalogPage>(catalog_, pageLook);
  page_->build(catalog_.shownFolder(), ui);
  ButtonLook strong = look;
  strong.normal = look.selected;  // "Back" and "Select" are drawn in the selected colour
  backButton_ = makeIconButton(g, ui, strong, "Back", 0.7f, 0.12f, 0.11f, iconDir + "back.png");
  selectButton_ = makeIconButton(g, ui, strong, "Select", 0.93f, 0.12f, 0.11f, iconDir + "correct.png");
  quitButton_ = makeIconButton(g, ui, look, "Quit", 0.93f, 0.89f, 0.1f, iconDir + "quit.png");
  quitButton_.labelBelowIcon = true;
  // The normal Quit icon is kept so that show(false) can restore it after the pending icon.
  quitIcon_ = quitButton_.iconSelected;
  quitPendingIcon_ = g.loadImage(iconDir + "quit2.png");
  communicateButton_ = makeIconButton(g, ui, look, "Communicate", 0.81f, 0.9f, 0.1f, iconDir + "communicate.png");
  communicateButton_.momentary = false;
  communicate_ = communicate;
  setupPracticeSettings(ControlFactory(g, ui, look, iconDir));
}

void CatalogScreen::setupPracticeSettings(const ControlFactory& f) {
  modeGroup_.clear();
  modeGroup_.init(0.63f, 0.38f, 0.36f, false, true);
  const std::pair<const char*, float> modes[] = {
      {"Play;with rhythm", 0.1f}, {"Practice;without rhythm", 0.095f}, {"Memory;game", 0.1f}};
  // The buttons are added in ExerciseMode's order, so the mode's integer value doubles as the
  // group index.
  for (const auto& [text, size] : modes) modeGroup_.add(f.button({text, 0.5f, 0.5f, size}), f.ui());
  modeGroup_.select(static_cast<int>(practice.mode));
  visualGuide_ = f.button({"Visual Guide", 0.93f, 0.63f, 0.1f});
  audioGuide_ = f.button({"Audio Guide", 0.81f, 0.63f, 0.1f});
  silenceErrors_ = f.button({"Silence Errors", 0.69f, 0.63f, 0.1f});
  StepperSpec t;
  t.caption = "transpose";
  t.minusX = 0.68f;
  t.plusX = 0.8f;
  // Both steppers share one position; only the stepper matching the mode is updated and drawn.
  t.minusY = t.plusY = 0.89f;
  t.size = 0.1f;
  t.minimum = -127;
  t.maximum = 127;
  t.value = practice.transpose;
  transpose_ = f.stepper(t);
  // The second stepper reuses t, keeping its positions and changing only caption, range and value.
  // Transpose spans -127..127; notes per step spans 1..15.
  t.caption = "Notes per;step";
  t.minimum = 1;
  t.maximum = 15;
  t.value = practice.notesPerStep;
  notesPerStep_ = f.stepper(t);
}

bool CatalogScreen::practiceSettingsOffered() const {
  const CatalogEntry* e = catalog_.selectedEntry();
  // Practice settings appear only while an exercise entry is selected, not a folder and not Play
  // Free.
  return !catalog_.playFreeSelected() && e && e->kind == CatalogEntry::Kind::Exercise;
}

// The controls show the application's state; a firing posts the new value.
void CatalogScreen::updatePracticeSettings(UiContext& ui, CommandSink& out) {
  const PracticeSettingsState& p = practice;
  // The mode buttons stand in the modes' order.
  const int modeIndex = static_cast<int>(p.mode);
  const bool rhythm = p.mode == ExerciseMode::PlayWithRhythm;
  // The group is forced back to the applied mode each frame. A firing therefore shows as selected
  // only once practice reflects the posted value.
  if (modeGroup_.selectedIndex != modeIndex) modeGroup_.select(modeIndex);
  modeGroup_.update(ui);
  if (modeGroup_.changed && modeGroup_.selectedIndex != modeIndex)
    out.post(CommandKind::PracticeModeSet, modeGroup_.selectedIndex);
  const struct {
    DwellButton* button;
    bool state;
    CommandKind kind;
    bool offered;
  } toggles[] = {{&visualGuide_, p.visualGuide, CommandKind::VisualGuideSet, true},
                 {&audioGuide_, p.audioGuide, CommandKind::AudioGuideSet, rhythm},
                 {&silenceErrors_, p.silenceErrors, CommandKind::SilenceErrorsSet, true}};
  for (const auto& t : toggles) {
    // The audio guide exists only with rhythm; in the other modes it is neither updated nor drawn.
    if (!t.offered) continue;
    t.button->selected = t.state;
    t.button->update(ui);
    // Posts the inverse of the current state: a guide that is on posts 0, one that is off posts 1.
    if (t.button->fired) out.post(t.kind, t.state ? 0 : 1);
  }
  ValueStepper& stepper = rhythm ? transpose_ : notesPerStep_;
  const int shown = rhythm ? p.transpose : p.notesPerStep;
  // A pending stepper change is left alone, so a value in flight is not overwritten by the old
  // state before practice catches up.
  if (stepper.value != shown && !stepper.pendingChange) stepper.setValue(static_cast<float>(shown));
  stepper.update(ui);
  if (stepper.changed && stepper.value != shown)
    out.post(rhythm ? CommandKind::TransposeSet : CommandKind::NotesPerStepSet, stepper.value);
}

void CatalogScreen::drawPracticeSettings(Graphics& g, const UiContext& ui) const {
  modeGroup_.draw(g, ui);
  visualGuide_.draw(g, ui);
  const bool rhythm = practice.mode == ExerciseMode::PlayWithRhythm;
  if (rhythm) audioGuide_.draw(g, ui);
  silenceErrors_.draw(g, ui);
  (rhythm ? transpose_ : notesPerStep_).draw(g, ui);
}

// "Quit" asks once more; a second firing within five seconds quits.
void CatalogScreen::updateQuit(UiContext& ui, CommandSink& out) {
  // Without a clock the time is 0, and the confirmation runs on that value.
  const int64_t now = ui.clock ? ui.clock->millis() : 0;
  auto show = [this](bool pending) {
    quitButton_.selected = pending;
    quitButton_.iconSelected = quitButton_.iconNotSelected = pending ? quitPendingIcon_ : quitIcon_;
    quitButton_.label = prepareLabel(pending ? "one more time;to quit" : "Quit");
  };
  // Once the confirmation has lapsed, the button goes back to its normal icon and "Quit" label.
  if (quitConfirm_.lapsed(now)) show(false);
  quitButton_.update(ui);
  if (!quitButton_.fired) return;
  // The first firing arms the confirmation; a firing while armed hides the prompt and posts Quit.
  if (quitConfirm_.fire(now) == Confirmation::Step::Armed) {
    show(true);
  } else {
    show(false);
    out.post(CommandKind::Quit);
  }
}

void CatalogScreen::update(UiContext& ui, CommandSink& out) {
  if (!page_) return;
  // Any page event, whether an entry or Play Free was picked, posts ResetProgress.
  if (page_->update(ui) != CatalogPage::Event::None) out.post(CommandKind::ResetProgress);
  // At the catalog's root, Back is hidden and skipped, and draw leaves it out as well.
  backButton_.hidden = catalog_.atRoot();
  if (!backButton_.hidden) {
    backButton_.update(ui);
    if (backButton_.fired) page_->back(ui);
  }
  selectButton_.update(ui);
  if (selectButton_.fired) select(ui, out);
  updateQuit(ui, out);
  if (practiceSettingsOffered()) updatePracticeSettings(ui, out);
  // Communicate is offered only when it was enabled at setup and Play Free is selected.
  if (communicate_ && catalog_.playFreeSelected()) {
    communicateButton_.update(ui);
    if (communicateButton_.fired) out.post(CommandKind::Communicate);
  }
}

void CatalogScreen::select(UiContext& ui, CommandSink& out) {
  switch (page_->select(ui)) {
    case SongCatalog::Action::EnteredFolder:
      // Entering a folder keeps the screen open; the page has already rebuilt its buttons.
      out.post(CommandKind::ResetProgress);
      return;
    case SongCatalog::Action::PlayFree:
      out.post(CommandKind::ClosePage);
      out.post(CommandKind::PlayFree);
      return;
    case SongCatalog::Action::LoadExercise: {
      out.post(CommandKind::ClosePage);
      const CatalogEntry* entry = catalog_.selectedEntry();
      // ClosePage is already posted at this point; without a selected entry, no song load follows.
      if (!entry) return;
      Command load;
      load.kind = CommandKind::LoadSong;
      load.source = CommandSource::Dwell;
      load.text = entry->path;
      out.post(std::move(load));
      return;
    }
    // Select closes the page even when the catalog reports no action.
    case SongCatalog::Action::None:
      out.post(CommandKind::ClosePage);
      return;
  }
}

void CatalogScreen::draw(Graphics& g, const UiContext& ui) const {
  if (!page_) return;
  // Still parts first, as one cached layer: the frame then costs a copy of
  // the kept pixels plus the dwell progress and centre dots.
  const DwellButton* own[] = {backButton_.hidden ? nullptr : &backButton_, &selectButton_, &quitButton_};
  g.beginCachedLayer();
  page_->drawStill(g, ui);
  for (const DwellButton* b : own)
    if (b) b->drawStill(g, ui);
  g.endCachedLayer();
  page_->drawLive(g, ui);
  for (const DwellButton* b : own)
    if (b) b->drawLive(g, ui);
  // The practice settings and Communicate are drawn outside the cached layer, in full every frame.
  if (practiceSettingsOffered()) drawPracticeSettings(g, ui);
  if (communicate_ && catalog_.playFreeSelected()) communicateButton_.draw(g, ui);
}

}  // namespace sorvane
