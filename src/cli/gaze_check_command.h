#pragma once
// `sorvane gaze-check`: the gaze check measured on a recording of it (the
// recorder's or a play script's "t_ms,gaze,x,y" lines), told in words, and
// with --save kept in the user folder, where the instrument's gaze filter
// starts from it.
//
//   sorvane gaze-check --recording FILE [--start-ms T] [--size 1366x768] [--save]
//
// The check shows five targets for two seconds each from --start-ms (by
// default the first gaze sample's time).

#include <ostream>
#include <string>
#include <vector>

#include "gaze/gaze_check.h"

namespace sorvane {

// The gaze samples of a recording; other lines (mouse, keys, the filtered
// point, comments) are skipped. False with "FILE:LINE: message" on a
// malformed gaze line.
bool readGazeRecording(const std::string& text, const std::string& name, std::vector<GazeCheckSample>* samples,
                       std::string* error);

// Exit status: 0 measured (and saved), 1 the recording could not be read or
// the result not saved, 2 usage error. `userFolder` is where --save writes.
int runGazeCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& userFolder);

}  // namespace sorvane
