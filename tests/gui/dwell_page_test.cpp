// A page of dwell controls drawn through the real OpenGL drawing at the usual
// 1366 x 768 window, one button looked at for half the dwell time, and the
// read-back frame checked for what a user would see: rings in their colours
// and widths at the button radius, the half-way progress disc, labels on two
// lines at their baselines, icons instead of labels, and the centre dots.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"
#include "ui/button_group.h"
#include "ui/cycle_button.h"
#include "ui/label.h"
#include "ui/value_stepper.h"

namespace sorvane {
namespace {

constexpr int kW = 1366, kH = 768;
constexpr float kPi = 3.14159265f;

const Color kBlack(0, 0, 0), kWhite(255, 255, 255);
const Color kToggleNormal(60, 130, 200), kToggleSelected(240, 200, 40);
const Color kStepperNormal(200, 70, 70), kStepperSelected(250, 150, 150);
const Color kCycleColour(80, 200, 80);

// Button indices in the row of toggles.
enum { kWithoutRhythm, kWithRhythm, kAlong, kIconButton };

std::string iconPath(const std::string& name) { return std::string(SORVANE_RESOURCE_DIR) + "/icons/" + name + ".png"; }

// The disc is drawn with alpha 150 over the black background.
Color overBlack(Color c) {
  auto ch = [&](uint8_t v) { return static_cast<uint8_t>(std::lround(v * c.a / 255.0)); };
  return Color(ch(c.r), ch(c.g), ch(c.b));
}

bool near(Color a, Color b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string str(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

bool isInk(Color c) { return c.r > 128 && c.g > 128 && c.b > 128; }  // white text, anti-aliased

class DwellPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    WindowOptions o;
    o.width = kW;
    o.height = kH;
    o.visible = false;
    o.maximised = false;
    std::string error;
    window_ = std::make_unique<Window>();
    ASSERT_TRUE(window_->open(o, &error)) << error;
    ASSERT_EQ(window_->width(), kW);
    ASSERT_EQ(window_->height(), kH);
    g_ = std::make_unique<GlGraphics>();
    g_->beginFrame(kW, kH);
    ASSERT_TRUE(g_->loadFonts(std::string(SORVANE_RESOURCE_DIR) + "/times.ttf", kH, &error)) << error;

    ctx_.clock = &clock_;
    ctx_.windowWidth = kW;
    ctx_.windowHeight = kH;
    buildPage();
  }
  void TearDown() override {
    g_.reset();
    window_.reset();
  }

  DwellButtonSetup toggle(const std::string& text) {
    DwellButtonSetup s;
    s.text = text;
    s.dwellTime = &dwell_;
    s.aliveTime = &alive_;
    s.colorNormal = kToggleNormal;
    s.colorSelected = kToggleSelected;
    return s;
  }

  void buildPage() {
    // An independent row of toggles, as on the practice menu.
    row_.init(0.1f, 0.3f, 0.36f, false, false);
    row_.independent = true;
    const char* texts[] = {"Practice;without rhythm", "Practice;with rhythm", "Play;along", "Play"};
    for (const char* t : texts) {
      DwellButtonSetup s = toggle(t);
      if (std::string(t) == "Play") {
        s.iconSelected = g_->loadImage(iconPath("play"));
        ASSERT_TRUE(s.iconSelected.loaded());
      }
      DwellButton b;
      b.setup(s, ctx_);
      row_.add(b, ctx_);
    }
    row_.select(kWithRhythm);

    ValueStepperSetup v;
    v.value = 10;
    v.minimum = 1;
    v.maximum = 30;
    v.minusX = 0.38f;
    v.minusY = 0.75f;
    v.plusX = 0.62f;
    v.plusY = 0.75f;
    v.dwellTime = &dwell_;
    v.aliveTime = &alive_;
    v.colorNormal = kStepperNormal;
    v.colorSelected = kStepperSelected;
    v.caption = "Dwell;Time";
    v.minusIcon = g_->loadImage(iconPath("minus"));
    v.plusIcon = g_->loadImage(iconPath("plus"));
    ASSERT_TRUE(v.minusIcon.loaded() && v.plusIcon.loaded());
    stepper_.init(v, ctx_);

    CycleButtonSetup c;
    c.centreX = 0.85f;
    c.centreY = 0.75f;
    c.size = 0.08f;
    c.dwellTime = &dwell_;
    c.aliveTime = &alive_;
    c.color = kCycleColour;
    c.options = {"Metronome;ON", "Metronome;OFF"};
    cycle_.init(c, ctx_);
  }

  void updatePage() {
    row_.update(ctx_);
    stepper_.update(ctx_);
    cycle_.update(ctx_);
  }
  void drawPage() {
    g_->beginFrame(kW, kH);
    g_->clear(kBlack);
    row_.draw(*g_, ctx_);
    stepper_.draw(*g_, ctx_);
    cycle_.draw(*g_, ctx_);
    frame_ = g_->readFrame();
  }

  Color at(float x, float y) const {
    const uint8_t* p = frame_.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    return Color(p[0], p[1], p[2]);
  }
  // Pixel at distance d from centre c in direction `degrees` (0 = right, 90 = down).
  Color polar(Point c, float d, float degrees) const {
    const float a = degrees * kPi / 180.0f;
    return at(c.x + d * std::cos(a), c.y + d * std::sin(a));
  }

  // The ring: solid in its colour across the middle of its 0.01 H width all
  // along the upper arc (where neighbours and labels cannot reach), and
  // background just inside and outside it.
  void expectRing(Point c, float r, Color colour, const std::string& what) {
    SCOPED_TRACE(what);
    int holes = 0;
    std::string first;
    for (float deg = -165.0f; deg <= -15.0f; deg += 0.5f) {
      for (float d = r - 2; d <= r + 2; d += 1) {
        if (near(polar(c, d, deg), colour, 2)) continue;
        if (holes++ == 0) first = std::to_string(deg) + " deg, " + std::to_string(d) + " px: " + str(polar(c, d, deg));
      }
    }
    EXPECT_EQ(holes, 0) << "ring not solid, first at " << first;
    EXPECT_TRUE(near(polar(c, r, 90), colour, 2)) << "bottom: " << str(polar(c, r, 90));
    for (float deg : {-135.0f, -90.0f, -45.0f, 90.0f})
      EXPECT_EQ(polar(c, r + 8, deg), kBlack) << "outside the ring at " << deg << " deg";
    EXPECT_EQ(polar(c, r - 8, -90), kBlack) << "inside the ring";
    int full = 0;  // ring width measured straight up
    for (int d = -8; d <= 8; ++d) full += near(at(c.x, c.y - r + d), colour, 2);
    const float width = 0.01f * kH;
    EXPECT_GE(full, std::floor(width) - 1) << "ring too thin";
    EXPECT_LE(full, std::ceil(width) + 1) << "ring too thick";
  }

  // Text rows within the label's horizontal span: the rows holding ink must
  // form one band per line, line i ending on baseline + i x line height.
  void expectTwoLineLabel(Point c, const std::string& label, float baseline0, const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<std::string> lines = labelLines(label);
    ASSERT_EQ(lines.size(), 2u);
    const float lh = g_->lineHeight(FontSize::Small);
    float span = 0;  // half the widest line, plus a margin short of the neighbours' labels
    for (const std::string& l : lines) span = std::max(span, 0.5f * g_->textWidth(FontSize::Small, l) + 6);
    for (size_t i = 0; i < lines.size(); ++i) {
      const float base = baseline0 + static_cast<float>(i) * lh;
      // Ink of this line: from cap height above the baseline down to descenders.
      int top = -1, bottom = -1, left = kW, right = -1;
      for (int y = static_cast<int>(base - 0.8f * lh); y <= static_cast<int>(base + 0.25f * lh); ++y) {
        for (int x = static_cast<int>(c.x - span); x <= static_cast<int>(c.x + span); ++x) {
          if (!isInk(at(x, y))) continue;
          if (top < 0) top = y;
          bottom = y;
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
      SCOPED_TRACE(lines[i]);
      ASSERT_GE(top, 0) << "no text near baseline " << base;
      const bool descends = lines[i].find_first_of("gjpqy") != std::string::npos;
      if (descends) {
        EXPECT_GT(bottom, base + 1);
      } else {
        EXPECT_NEAR(bottom, base - 0.5f, 1.5f) << "text sits on its baseline";
      }
      EXPECT_NEAR(base - top, 0.62f * lh, 0.15f * lh) << "cap height of the small font";
      // Centred on the button, as wide as measured.
      EXPECT_NEAR((left + right + 1) * 0.5f, c.x, 2.0f);
      EXPECT_NEAR(right + 1 - left, g_->textWidth(FontSize::Small, lines[i]), 4.0f);
    }
    // The gap between the lines is empty.
    for (int x = static_cast<int>(c.x - span); x <= static_cast<int>(c.x + span); ++x)
      EXPECT_FALSE(isInk(at(x, baseline0 + 2))) << "x = " << x;
  }

  // The centre dot, 0.005 H in radius: in its colour across, not beyond.
  void expectCentreDot(Point c, Color dot, Color around, const std::string& what) {
    SCOPED_TRACE(what);
    for (float deg : {0.0f, 90.0f, 180.0f, 270.0f}) {
      EXPECT_TRUE(near(polar(c, 1.5f, deg), dot, 2)) << str(polar(c, 1.5f, deg));
      EXPECT_TRUE(near(polar(c, 8, deg), around, 3)) << "beyond the dot: " << str(polar(c, 8, deg));
    }
    EXPECT_TRUE(near(at(c.x, c.y), dot, 2)) << str(at(c.x, c.y));
  }

  Point centreOf(const DwellButton& b) const { return b.pixelCentre(kW, kH); }

  ManualClock clock_{50'000'000};
  uint32_t dwell_ = 1'000'000;
  uint32_t alive_ = 1'500'000;
  UiContext ctx_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<GlGraphics> g_;
  ButtonGroup row_;
  ValueStepper stepper_;
  CycleButton cycle_;
  Image frame_;
};

TEST_F(DwellPageTest, PageWithOneButtonHalfwayShowsRingsDiscLabelsAndDots) {
  // Look at "Play;along" for ten 50 ms frames: half of the 1 s dwell time.
  const DwellButton& along = row_.buttons[kAlong];
  ctx_.gazePoint = centreOf(along);
  for (int i = 0; i < 10; ++i) {
    clock_.advanceMillis(50);
    updatePage();
  }
  ASSERT_EQ(along.progress, dwell_ / 2);
  ASSERT_EQ(along.dwellState, DwellState::Dwelling);
  ASSERT_FALSE(row_.changed);
  drawPage();
  const std::string png = ::testing::TempDir() + "dwell_page_" + std::to_string(::getpid()) + ".png";
  std::string error;
  EXPECT_TRUE(frame_.savePng(png, &error)) << error;

  const float r = row_.buttons[0].radius;
  ASSERT_NEAR(r, 0.97f * 0.08f * kH, 0.01f);  // four across 0.64 of the width

  // Rings: the selected toggle in its selected colour, the rest in their own.
  for (int i : {kWithoutRhythm, kAlong, kIconButton})
    expectRing(centreOf(row_.buttons[i]), r, kToggleNormal, row_.buttons[i].name);
  expectRing(centreOf(row_.buttons[kWithRhythm]), r, kToggleSelected, "selected toggle");
  expectRing(centreOf(stepper_.plus), stepper_.plus.radius, kStepperNormal, "plus");
  expectRing(centreOf(stepper_.minus), stepper_.minus.radius, kStepperNormal, "minus");
  expectRing(centreOf(cycle_.button), cycle_.button.radius, kCycleColour, "cycle");

  // The half-way disc: selected colour x 0.8 at alpha 150, out to r / 2 and
  // no further. Sampled in the upper half, clear of the label.
  {
    SCOPED_TRACE("progress disc");
    const Point c = centreOf(along);
    const Color disc = overBlack(progressColor(kToggleSelected));
    for (float deg : {-150.0f, -90.0f, -30.0f}) {
      for (float f : {0.2f, 0.35f, 0.45f})
        EXPECT_TRUE(near(polar(c, f * r, deg), disc)) << f << " r at " << deg << ": " << str(polar(c, f * r, deg));
      for (float f : {0.56f, 0.7f, 0.85f})
        EXPECT_EQ(polar(c, f * r, deg), kBlack) << f << " r at " << deg;
    }
    int extent = 0;  // disc pixels straight up from the centre dot
    for (int d = 6; d < r; ++d) extent += near(at(c.x, c.y - d), disc, 6);
    EXPECT_NEAR(extent + 6, 0.5f * r, 2.0f);
    // The looked-at button's dot takes the normal colour while dwelling.
    expectCentreDot(c, kToggleNormal, disc, "dot while dwelling");
  }
  // Buttons not looked at have no disc and a white dot.
  for (int i : {kWithoutRhythm, kWithRhythm}) {
    expectCentreDot(centreOf(row_.buttons[i]), kWhite, kBlack, row_.buttons[i].name);
    EXPECT_EQ(polar(centreOf(row_.buttons[i]), 0.3f * r, -90), kBlack) << "no progress disc";
  }
  expectCentreDot(centreOf(cycle_.button), kWhite, kBlack, "cycle");

  // Two-line labels at (centre y + 0.03) x H and one line height below.
  const float labelBase = (0.3f + 0.03f) * kH;
  expectTwoLineLabel(centreOf(row_.buttons[kWithoutRhythm]), "Practice;without rhythm", labelBase, "toggle label");
  expectTwoLineLabel(centreOf(row_.buttons[kWithRhythm]), "Practice;with rhythm", labelBase, "selected label");
  expectTwoLineLabel(centreOf(cycle_.button), "Metronome;ON", (0.75f + 0.03f) * kH, "cycle option");

  // The icon button shows its icon tinted in the ring colour, and no white
  // label anywhere inside the ring apart from the centre dot.
  {
    SCOPED_TRACE("icon button");
    const Point c = centreOf(row_.buttons[kIconButton]);
    int tinted = 0, white = 0;
    for (int y = static_cast<int>(c.y - 0.8f * r); y <= c.y + 0.8f * r; ++y) {
      for (int x = static_cast<int>(c.x - 0.8f * r); x <= c.x + 0.8f * r; ++x) {
        const float d = std::hypot(x - c.x, y - c.y);
        if (d < 6 || d > 0.8f * r) continue;  // the dot and the ring
        const Color p = at(x, y);
        tinted += near(p, kToggleNormal, 2);
        white += isInk(p);
        // The icon stays within its square of side r.
        if (std::abs(x - c.x) > 0.5f * r + 1 || std::abs(y - c.y) > 0.5f * r + 1) {
          EXPECT_EQ(p, kBlack) << x << ", " << y;
        }
      }
    }
    EXPECT_GT(tinted, static_cast<int>(0.1f * r * r));
    EXPECT_EQ(white, 0);
  }

  // The stepper's caption and value between its buttons: "Dwell" one line
  // above the midpoint, "Time" on it, "10" one line below.
  {
    SCOPED_TRACE("stepper caption");
    const Point m{0.5f * kW, 0.75f * kH};
    const float lh = g_->lineHeight(FontSize::Small);
    const char* lines[] = {"Dwell", "Time", "10"};
    for (int k = 0; k < 3; ++k) {
      const float base = m.y + static_cast<float>(k - 1) * lh;
      int bottom = -1, left = kW, right = -1;
      for (int y = static_cast<int>(base - 0.8f * lh); y <= static_cast<int>(base + 2); ++y)
        for (int x = static_cast<int>(m.x - 40); x <= m.x + 40; ++x) {
          if (!isInk(at(x, y))) continue;
          bottom = y;
          left = std::min(left, x);
          right = std::max(right, x);
        }
      EXPECT_NEAR(bottom, base - 0.5f, 1.5f) << lines[k];
      EXPECT_NEAR((left + right + 1) * 0.5f, m.x, 2.0f) << lines[k];
      EXPECT_NEAR(right + 1 - left, g_->textWidth(FontSize::Small, lines[k]), 4.0f) << lines[k];
    }
  }
}

}  // namespace
}  // namespace sorvane
