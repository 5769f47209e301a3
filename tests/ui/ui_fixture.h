#pragma once
// A window of 1600 x 900 pixels (reference length 900) on a manual clock,
// with the shared dwell time of 1 s and alive time of 1.5 s.

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "settings/persisted_parameters.h"
#include "ui/dwell_button.h"
#include "ui/interface_sound.h"
#include "ui/ui_context.h"

namespace sorvane {

struct RecordingSound : InterfaceSound {
  std::vector<int> played;
  void play(int soundNumber) override { played.push_back(soundNumber); }
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    ctx.clock = &clock;
    ctx.interfaceSound = &sound;
    ctx.parameters = &params;
    ctx.windowWidth = 1600;
    ctx.windowHeight = 900;
  }

  DwellButtonSetup setupFor(const std::string& text, float x = 0.5f, float y = 0.5f, float size = 0.1f) {
    DwellButtonSetup s;
    s.text = text;
    s.centreX = x;
    s.centreY = y;
    s.size = size;
    s.dwellTime = &dwell;
    s.aliveTime = &alive;
    s.colorNormal = Color(36, 90, 90);
    s.colorSelected = Color(91, 222, 224);
    s.soundNumber = 2;
    return s;
  }

  ManualClock clock{100'000'000};
  uint32_t dwell = 1'000'000;
  uint32_t alive = 1'500'000;
  PersistedParameters params;
  RecordingSound sound;
  UiContext ctx;
};

}  // namespace sorvane
