#pragma once
// Painting of the instrument on the main screen: the key ring, the semitone
// keys, the centre disc and logo, key labels and position marks, animal
// pictures, semitone marks, and the overlays every screen shows (mode
// indicators, gaze circle, diagnostic overlay, inactive-window message).
//
// Reads the layout, the selection state and a per-frame InstrumentViewState;
// changes nothing. Main thread only (draw).

#include <functional>
#include <string>
#include <vector>

#include "instrument/guide_style.h"
#include "instrument/note_layout.h"
#include "instrument/note_names.h"
#include "instrument/note_selection.h"
#include "platform/graphics.h"

namespace sorvane {

// Values shown by the diagnostic overlay; the owners of the later subsystems
// fill them in each frame (zero until then).
struct DiagnosticValues {
  bool colouredChrono = false;
  GuideStyle guideStyle = GuideStyle::ShortLine;
  float frameRate = 0;
  int gazeFrameRate = 0;
  int fixationSamples = 0;
  float dispersionFactor = 0;
  double guideLead = 0;        // quarter notes
  float limiter = 0;
  float masterVolume = 0;
  double songPosition = 0;     // quarter notes
  float helpCircleTime = 0;
  int bufferSize = 0;
  int sampleRate = 0;
  int mp3DriftMs = 0;
};

struct ModeIndicators {
  bool slaveMode = false;
  bool metronomeToMidi = false;
  bool forceMouse = false;
  bool clickWithMouse = false;
  bool buttonsLocked = false;
  bool permanentAlt = false;
};

// Everything the view reads besides the layout and the selection state.
struct InstrumentViewState {
  NoteColours colours;
  bool oldColor = false;            // settings key "oldColor"
  bool hideNotUsedNotes = false;    // settings key "hideNotUsedNotes"
  Notation notation = Notation::Abc;
  bool keySignatureSharps = false;  // the song's key is written with sharps
  bool unscoredNow = false;
  bool distanceToVolume = false;
  Point gaze{-100, -100};
  bool showGazeCircle = false;
  ImageHandle logo;                 // "icons/logo.png"
  std::vector<ImageHandle> animalPictures;  // non-empty while "animals.sfz" is the instrument
  float noteButtonRadius = 0;       // pixels; animal pictures are centred on the note buttons
  std::vector<bool> noteButtonHovered;      // index k = key k
  bool radiusPreview = false;       // within 2 s of a radius stepper change
  int outerStepper = 11, innerStepper = 6;
  Color buttonColour{255, 255, 255};  // second colour of the settings key "colors"
  ModeIndicators modes;
  bool debug = false;
  DiagnosticValues diagnostics;
  bool windowActive = true;
};

// Where the other subsystems paint between the keyboard's layers.
struct KeyboardHooks {
  std::function<void()> semitoneButtons;  // after each semitone key's discs
  std::function<void()> guidance;         // after the logo
  std::function<void()> noteButtons;      // with the labels and marks
  std::function<void()> centreButton;     // after the animal pictures
  std::function<void()> songControls;     // last
};

class InstrumentView {
 public:
  InstrumentView(const NoteLayout& layout, const NoteSelector& selector) : layout_(layout), selector_(selector) {}

  // Background colour, with 60 more red (at most 255) while unscored.
  void drawBackground(Graphics& g, const InstrumentViewState& s) const;
  // The main screen's keyboard, layer by layer in drawing order.
  void drawKeyboard(Graphics& g, const InstrumentViewState& s, const KeyboardHooks& hooks = {}) const;
  // The same in two halves, for the song guidance between them: ring,
  // semitone keys, centre disc and logo; then labels, marks and pictures.
  void drawKeyboardBase(Graphics& g, const InstrumentViewState& s, const KeyboardHooks& hooks) const;
  void drawKeyboardTop(Graphics& g, const InstrumentViewState& s, const KeyboardHooks& hooks) const;
  // Overlays of every screen: mode indicators, gaze circle, diagnostics.
  void drawOverlays(Graphics& g, const InstrumentViewState& s) const;
  // Last in the frame, after the tracker status.
  void drawInactiveMessage(Graphics& g, const InstrumentViewState& s) const;

  void drawKeyRing(Graphics& g, const InstrumentViewState& s) const;
  void drawSemitoneKeys(Graphics& g, const InstrumentViewState& s, const std::function<void()>& buttons) const;
  void drawCentreDisc(Graphics& g, const InstrumentViewState& s) const;
  void drawLogo(Graphics& g, const InstrumentViewState& s) const;
  void drawKeyLabelsAndMarks(Graphics& g, const InstrumentViewState& s, const std::function<void()>& buttons) const;
  void drawAnimalPictures(Graphics& g, const InstrumentViewState& s) const;
  void drawSemitoneMarks(Graphics& g) const;
  void drawRadiusPreview(Graphics& g, const InstrumentViewState& s) const;
  void drawModeIndicators(Graphics& g, const InstrumentViewState& s) const;
  void drawGazeCircle(Graphics& g, const InstrumentViewState& s) const;
  void drawDiagnostics(Graphics& g, const InstrumentViewState& s) const;

  // The colour and label text of key k (1-based) in this frame.
  Color keyColour(int k, const InstrumentViewState& s) const;
  std::vector<KeyLabel> keyLabels(const InstrumentViewState& s) const;
  // The diagnostic overlay's text.
  std::string diagnosticText(const InstrumentViewState& s) const;

 private:
  bool keyShown(int k, const InstrumentViewState& s) const;
  bool keyActive(int k) const;
  void markCircle(Graphics& g, Point p, float radius) const;

  const NoteLayout& layout_;
  const NoteSelector& selector_;
};

// A text box: black box of alpha 127 with a margin of `margin` x H (0.01
// unless stated) around the white lines, centred on (cx, cy).
void drawTextBox(Graphics& g, FontSize font, const std::string& text, float cx, float cy, float margin = 0.01f);

}  // namespace sorvane
