#pragma once
// Frames of `sorvane play` drawn with the program's own OpenGL drawing, in a
// hidden window: the pictures look exactly like the real window's. Needs a
// display (under CI: xvfb-run).

#include <memory>
#include <string>

#include "app/play_command.h"

namespace sorvane {

std::unique_ptr<FrameCanvas> makeGlCanvas(int width, int height, std::string* error);

}  // namespace sorvane
