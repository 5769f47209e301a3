#pragma once
// Everything a dwell button reads from the rest of the program, handed in
// instead of reaching for the application. The application owns one context,
// refreshes its per-frame fields before updating the controls, and passes it
// to every set-up, update and draw. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/graphics.h"

namespace sorvane {

class InterfaceSound;
class PersistedParameters;

// A dwell target offered in a frame: every button whose update ran and that
// could fire (not hidden, not locked away). What the layout check reads.
struct OfferedTarget {
  std::string name;   // the button's text as set up (';' line breaks kept)
  std::string label;  // what it shows now
  Point centre;       // pixels
  float radius = 0;   // pixels
  bool labelBelowIcon = false;
  bool hasIcon = false;
};

struct UiContext {
  // Constant after construction (all non-owning; must outlive the controls).
  const Clock* clock = nullptr;
  InterfaceSound* interfaceSound = nullptr;    // may be null: no sound
  PersistedParameters* parameters = nullptr;   // holds the locked-button list; may be null
  // Told the name of every button that fires by gaze or click; may be empty.
  std::function<void(const std::string& name)> onFire;

  // Window size in pixels.
  int windowWidth = 1366;
  int windowHeight = 768;

  // Gaze: the current gaze point in window pixels ((-100, -100) = none),
  // whether the mouse is the gaze source, and the elapsed time in
  // milliseconds of the last tracker sample (stale after 100 ms).
  Point gazePoint{-100.0f, -100.0f};
  bool mouseIsGazeSource = true;
  int64_t lastGazeSampleTime = 0;

  // Mouse: position, a left click since the last frame, and the real Alt key
  // (the permanent-Alt mode does not belong here).
  Point mouse{-100.0f, -100.0f};
  bool mouseClicked = false;
  bool altHeld = false;

  // Global modes.
  bool clickWithMouse = false;     // the "Click;with Mouse" button's selected state
  bool buttonsLocked = false;      // Buttons Locked mode
  bool progressReset = false;      // global progress reset in force this frame
  bool interfaceSoundOn = true;    // "Select Sound;ON/OFF"

  // When set, every button that is offered this frame adds itself here; the
  // owner clears it at the start of each frame. Tests and layout checks only.
  std::vector<OfferedTarget>* offered = nullptr;

  // Reference length: the height of the largest 16:9 area of the window.
  float referenceLength() const {
    float w = 0.5625f * static_cast<float>(windowWidth);
    float h = static_cast<float>(windowHeight);
    return h < w ? h : w;
  }
};

}  // namespace sorvane
