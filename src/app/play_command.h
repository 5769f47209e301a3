#pragma once
// `sorvane play`: the whole program headless, driven by a script.
//   sorvane play [--exercise FILE [--mode rhythm|practice|memory] | --free] [--instrument NAME]
//                [--settings FILE.dat] [--user-dir DIR]
//                --script TRACE.csv [--out take.wav] [--report report.json]
//                [--frames-dir DIR --frame-every N] [--size WxH]
// Frames need a canvas that can draw; the GUI shell supplies one (OpenGL in
// a hidden window), the core has none.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace sorvane {

// A Graphics whose frames can be saved as PNG.
class FrameCanvas {
 public:
  virtual ~FrameCanvas() = default;
  virtual Graphics& graphics() = 0;
  // Saves the frame just drawn.
  virtual bool savePng(const std::string& path, std::string* error) = 0;
};

// Makes a canvas of w x h pixels; null with `error` when it cannot.
using FrameCanvasFactory = std::function<std::unique_ptr<FrameCanvas>(int w, int h, std::string* error)>;

int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const FrameCanvasFactory& canvases);

}  // namespace sorvane
