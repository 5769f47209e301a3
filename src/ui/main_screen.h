#pragma once
// The main screen's controls, drawn over the keyboard, with the volume and
// parameters pages that open on it ("Volume" and "Parameters" are toggles:
// a page is open while its button is selected) and the hidden-buttons mode.
// It is the bottom page of the application's page stack and does not block
// playing. What the controls ask for, they post as commands; the
// application fills `state` before each update with what they depend on.
//
// Threads: [main] only.

#include <string>
#include <vector>

#include "settings/chords_file.h"
#include "settings/key_layout.h"
#include "settings/persisted_parameters.h"
#include "ui/confirmation.h"
#include "ui/control_factory.h"
#include "ui/page.h"
#include "ui/parameters_page.h"
#include "ui/song_controls.h"
#include "ui/volume_page.h"

namespace sorvane {

// What the main screen's conditions read; filled by the application.
struct MainScreenState {
  bool freePlay = true;
  bool songLoaded = false;
  bool playing = false;
  bool playingWithRhythm = false;
  bool paused = false;
  bool hideButtonsOffered = false;  // a song in "Practice;without rhythm", slave mode off
  bool hasAccompaniment = false;
  bool scaleSelected = true;        // a scale, not a chord set, in the scale list
  bool semitonesAllowed = false;
  int referenceNote = 60;           // root note of the current layout
  int transpose = 0;
  ExerciseMode practiceMode = ExerciseMode::PlayWithRhythm;  // of the loaded song
  bool songControlsLocked = false;  // the memory game's pause after a gaze note
};

// Draws the octave number between the two octave buttons.
void drawOctaveNumber(Graphics& g, const DwellButton& up, const DwellButton& down, int referenceNote,
                      int transpose);

class MainScreen final : public Page {
 public:
  static constexpr const char* kName = "main";

  void setup(const ControlFactory& f, const std::vector<KeyLayout>& scales, const std::vector<ChordSet>& chordSets,
             const ParameterRecord& record);

  const char* name() const override { return kName; }
  void update(UiContext& ui, CommandSink& out) override;
  // draw() is drawStill() then drawLive(). The still part is the rings,
  // icons and labels of the plain buttons (they do not overlap), which the
  // application keeps with the keyboard in a cached layer in free play; the
  // live part is their progress and centre dots, the octave buttons (whose
  // rings touch) and the pages opened on this screen.
  void draw(Graphics& g, const UiContext& ui) const override;
  void drawStill(Graphics& g, const UiContext& ui) const;
  void drawLive(Graphics& g, const UiContext& ui) const;
  bool blocksPlaying() const override { return false; }
  bool takesGaze() const override { return false; }

  // The octave buttons alone: the hidden-buttons mode and the options page.
  // `optionsPage`: placed for the options page, whose controls lie elsewhere.
  void updateOctaveButtons(UiContext& ui, CommandSink& out, bool optionsPage = false);
  void drawOctaveButtons(Graphics& g, const UiContext& ui) const;

  bool volumeOpen() const { return volume_.selected; }
  bool parametersOpen() const { return parameters_.selected && state.freePlay; }
  bool buttonsHidden() const { return hidden_; }
  // Back to the start arrangement (factory reset, free play).
  void closeParametersPage();

  MainScreenState state;
  VolumePage volumePage;
  ParametersPage parametersPage;
  SongControls songControls;

  const DwellButton& catalogButton() const { return catalog_; }
  // The song controls stay away while a run plays in time: the seek rows, "x5"
  // and "Tempo" lie by the rest areas at the screen's sides, where the player
  // looks during rests.
  bool songControlsOffered() const { return state.songLoaded && !(state.playingWithRhythm && !state.paused); }
  // Not while a run plays in time: the rest target of the guidance lies
  // between the two, and a glance there would move the whole song an octave.
  bool octaveButtonsOffered() const { return !(state.playingWithRhythm && !state.paused); }
  DwellButton& optionsButton() { return options_; }
  const DwellButton& hideButton() const { return hideButtons_; }
  DwellButton& muteButton() { return mute_; }
  const DwellButton& octaveUp() const { return octaveUp_; }

 private:
  void updateHideButtons(UiContext& ui);
  void updateMainControls(UiContext& ui, CommandSink& out);
  void placeOctaveButtons(float upX, float upY, float downX, float downY, float size, const UiContext& ui);
  // Places the controls whose place depends on the state (a song, the
  // hidden mode, the parameters page), every frame before they update.
  void arrange(const UiContext& ui, bool optionsPage);
  void postOpen(CommandSink& out, const char* page);

  DwellButton stopPlay_, pause_, catalog_, options_, parameters_, volume_, mute_, hideButtons_;
  DwellButton octaveUp_, octaveDown_;

  // The plain buttons shown now, in drawing order.
  struct Shown {
    const DwellButton* buttons[8];
    int count = 0;
    void add(const DwellButton& b) { buttons[count++] = &b; }
  };
  Shown shownButtons() const;
  Confirmation hideConfirm_;
  bool hidden_ = false;
};

}  // namespace sorvane
