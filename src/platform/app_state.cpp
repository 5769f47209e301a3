/*
 * Scales each font size to a fixed fraction of the window height, truncated toward zero.
 */
#include "platform/app_state.h"

namespace sorvane {

int fontPixelSize(FontSize size, int windowHeight) {
  static constexpr double kFraction[] = {0.02, 0.03, 0.052, 0.16};
  return static_cast<int>(windowHeight * kFraction[static_cast<int>(size)]);
}

}  // namespace sorvane
