// One frame of a full page of dwell buttons: update and draw of 60 buttons,
// the gaze resting on one of them. Drawing goes to a Graphics that discards.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/clock.h"
#include "support/fake_graphics.h"
#include "ui/dwell_button.h"

namespace {

using namespace sorvane;

void BM_PageOfButtonsFrame(benchmark::State& state) {
  ManualClock clock;
  uint32_t dwell = 1000000, alive = 1500000;
  UiContext ctx;
  ctx.clock = &clock;
  ctx.windowWidth = 1920;
  ctx.windowHeight = 1080;
  std::vector<DwellButton> buttons(60);
  for (size_t i = 0; i < buttons.size(); ++i) {
    DwellButtonSetup s;
    s.text = "Practice;without rhythm";
    s.centreX = 0.05f + 0.15f * static_cast<float>(i % 6);
    s.centreY = 0.05f + 0.09f * static_cast<float>(i / 6);
    s.dwellTime = &dwell;
    s.aliveTime = &alive;
    buttons[i].setup(s, ctx);
  }
  ctx.gazePoint = {0.2f * 1920, 0.05f * 1080};
  HeadlessGraphics g(1920, 1080, FixedMetrics{8.0f, 16.0f, 20.0f, {}});
  for (auto _ : state) {
    clock.advanceMillis(33);
    for (DwellButton& b : buttons) b.update(ctx);
    for (const DwellButton& b : buttons) b.draw(g, ctx);
  }
}
BENCHMARK(BM_PageOfButtonsFrame);

}  // namespace
