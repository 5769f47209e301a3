#pragma once
// A second start of the program hands its flags to the running one
// ("-midi", "-ASIO_ON", "-recordGaze"): each is applied as its button would
// be ("-midi" also locks "MIDI OUT" on), and one line says what is now on.
//
// Threads: [main].

#include <string>
#include <vector>

#include "app/app_gaze.h"
#include "app/app_pages.h"
#include "app/app_play.h"
#include "app/app_sound.h"
#include "platform/log.h"

namespace sorvane {

struct SecondStart {
  AppSound& sound;
  AppPlay& play;
  AppGaze& gaze;
  AppPages& pages;
  const std::string& userFolder;
  Log& log;
};

std::string applySecondStart(const std::vector<std::string>& words, SecondStart owners);

}  // namespace sorvane
