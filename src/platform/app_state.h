#pragma once
// The few values of the application shell that several callbacks share,
// kept apart from the window so they can be tested headless.

#include <atomic>
#include <cstdint>

#include "platform/graphics.h"

namespace sorvane {

// Pixel size of each of the four fonts for a window height.
int fontPixelSize(FontSize size, int windowHeight);

// A window of zero area is minimised: resizing to it keeps the old fonts.
inline bool resizeReloadsFonts(int w, int h) { return static_cast<int64_t>(w) * h != 0; }

struct AppState {
  // Set by MyThread once the instruments are loaded; until then update does
  // nothing. Written by MyThread, read by main.  [any]
  std::atomic<bool> running{false};

  // A left press seen since the last draw; read by the dwell buttons during
  // update and draw, cleared at the end of every draw.  [main]
  bool mouseClicked = false;

  // Framework button numbering: 0 left, 1 middle, 2 right.  [main]
  void mousePressed(int button) {
    if (button == 0) mouseClicked = true;
  }
  void endOfDraw() { mouseClicked = false; }
};

}  // namespace sorvane
