// One frame of a full page of dwell buttons: update and draw of 60 buttons,
// the gaze resting on one of them. Drawing goes to a Graphics that discards.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/clock.h"
#include "ui/dwell_button.h"

namespace {

using namespace sorvane;

class NullGraphics : public Graphics {
 public:
  int width() const override { return 1920; }
  int height() const override { return 1080; }
  void setColor(Color) override {}
  void setFill(bool) override {}
  void setLineWidth(float) override {}
  void setCircleResolution(int) override {}
  void clear(Color) override {}
  void circle(float, float, float) override {}
  void line(float, float, float, float) override {}
  void rect(float, float, float, float) override {}
  void rotatedRect(float, float, float, float, float) override {}
  void polygon(const std::vector<Point>&) override {}
  void arrow(float, float, float, float, float) override {}
  ImageHandle loadImage(const std::string&, int) override { return {}; }
  void image(const ImageHandle&, float, float, float, float) override {}
  void text(FontSize, const std::string&, float, float) override {}
  float textWidth(FontSize, const std::string& s) const override { return 8.0f * static_cast<float>(s.size()); }
  float textHeight(FontSize, const std::string&) const override { return 16.0f; }
  float lineHeight(FontSize) const override { return 20.0f; }
};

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
  NullGraphics g;
  for (auto _ : state) {
    clock.advanceMillis(33);
    for (DwellButton& b : buttons) b.update(ctx);
    for (const DwellButton& b : buttons) b.draw(g, ctx);
  }
}
BENCHMARK(BM_PageOfButtonsFrame);

}  // namespace
