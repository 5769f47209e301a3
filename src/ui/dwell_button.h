#pragma once
// The round control that fires when the gaze rests on it for the dwell time,
// or at once on a left click. Alt + click locks it (the name goes into the
// locked-button list, so the lock survives a restart); a short excursion of
// the gaze keeps the progress for the alive time. Firing is reported through
// `fired`, valid for the one update in which it happened.
//
// Behaviour (update) and painting (draw) are separate; both read the program
// through a UiContext. Buttons are plain values, copied into groups and lists.
// The dwell and alive times are shared values owned by the application (all
// buttons point at the same two), in microseconds. Main thread only.

#include <cstdint>
#include <string>

#include "platform/graphics.h"
#include "ui/ui_context.h"

namespace sorvane {

// Where a button's dwell stands.
enum class DwellState {
  Idle,          // no gaze on it, no progress kept
  GraceRunning,  // the gaze left; the progress is kept for the alive time
  Dwelling,      // the gaze rests on it and the progress grows
  FiredInside,   // it fired and the gaze has not left since
};

// How long a click on a button keeps gaze dwell from building up on it.
constexpr int64_t kClickBlocksDwellMillis = 5000;
// A button not updated for longer than this was not offered in between.
constexpr int kNotOfferedMicros = 100000;
// A tracker sample older than this no longer counts as gaze.
constexpr int64_t kGazeStaleMillis = 100;

struct DwellButtonSetup {
  std::string text;                   // label text; ';' or '|' separates lines
  float centreX = 0.5f, centreY = 0.5f;
  float size = 0.1f;                  // radius as a fraction of the reference length
  const uint32_t* dwellTime = nullptr;  // shared microseconds
  const uint32_t* aliveTime = nullptr;  // shared microseconds
  bool selected = false;
  Color colorNormal{255, 255, 255};
  Color colorSelected{255, 255, 255};
  int soundNumber = 0;
  bool momentary = false;
  int starCount = 0;
  ImageHandle iconSelected;
  ImageHandle iconNotSelected;        // defaults to iconSelected when not loaded
  float iconScale = 0.5f;
};

class DwellButton {
 public:
  DwellButton() = default;

  // Clears the timing and firing state, prepares label and name, and takes the
  // locked state from the locked-button list. Owners set clickOnly, hidden,
  // alwaysLive, showStars and labelBelowIcon afterwards where needed.
  void setup(const DwellButtonSetup& s, const UiContext& ctx);
  void setSize(float size, const UiContext& ctx);
  // Presses the button from code: sets `selected`; `fired` follows at the end
  // of the next update.
  void selectAndFire(bool state);

  void update(UiContext& ctx);
  // draw() is drawStill() then drawLive(). The still part (ring, icon,
  // labels) changes only with the button's state, so a page can keep it in
  // a cached layer; the live part (progress disc, centre dot, "locked") goes
  // on top. Buttons that do not overlap may draw all still parts first.
  void draw(Graphics& g, const UiContext& ctx) const;
  void drawStill(Graphics& g, const UiContext& ctx) const;
  void drawLive(Graphics& g, const UiContext& ctx) const;

  // Pixel centre for a window of w x h pixels.
  Point pixelCentre(int w, int h) const { return {centreX * static_cast<float>(w), centreY * static_cast<float>(h)}; }

  // Fields (public: owners read and set them directly, as with a record).
  std::string label;      // shown text, ';' separates lines
  std::string name;       // identity in the locked-button list
  std::string fullText;   // the text as passed at setup
  float size = 0.1f;
  float radius = 0.0f;    // pixels, recomputed every update
  float centreX = 0.5f, centreY = 0.5f;
  uint32_t progress = 0;  // microseconds
  const uint32_t* dwellTime = nullptr;
  uint32_t outsideTime = 0;
  const uint32_t* aliveTime = nullptr;
  uint32_t lastClickTime = 0;  // milliseconds
  bool clickedOnce = false;    // lastClickTime is meaningful
  bool fired = false;
  bool pendingFire = false;
  bool momentary = false;
  bool selected = false;
  bool labelBelowIcon = false;
  bool alwaysLive = false;
  DwellState dwellState = DwellState::Idle;
  int frameDelta = 0;            // microseconds
  uint32_t lastUpdateTime = 0;   // microseconds, low 32 bits
  Color colorNormal{255, 255, 255};
  Color colorSelected{255, 255, 255};
  bool doubleRing = false;
  bool hidden = false;
  int starCount = 0;
  bool showStars = false;
  ImageHandle iconSelected;
  ImageHandle iconNotSelected;
  bool clickOnly = false;
  bool locked = false;
  float iconScale = 0.5f;
  int soundNumber = 0;

 private:
  void fire(UiContext& ctx);
  void handleClick(UiContext& ctx);
  void handleGazeOutside(bool forced);
  void handleDwell(UiContext& ctx, int64_t nowMillis);
  void drawBody(Graphics& g) const;
  bool shown(const UiContext& ctx) const { return !hidden && !(ctx.buttonsLocked && !alwaysLive); }
};

// Colour of the progress disc: each channel x 0.8, alpha 150.
Color progressColor(Color selected);
// Draws the lines of a label centred on x, line i at baseline y + i x line height.
void drawLabelLines(Graphics& g, FontSize font, const std::string& label, float x, float y);

}  // namespace sorvane
