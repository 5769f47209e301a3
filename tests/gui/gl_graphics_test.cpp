#include "platform/gui/gl_graphics.h"

#include <unistd.h>

#include "gl_fixture.h"
#include "platform/pixel_canvas.h"

namespace sorvane {
namespace {

const Color kBlack(0, 0, 0), kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

TEST_F(GlTest, WindowMatchesRequestedSize) {
  EXPECT_EQ(window_->width(), kW);
  EXPECT_EQ(window_->height(), kH);
  EXPECT_EQ(g_->width(), kW);
}

TEST_F(GlTest, FilledAndOutlinedCirclesAndClear) {
  g_->clear(Color(10, 20, 30));
  g_->setColor(kRed);
  g_->setFill(true);
  g_->circle(60, 60, 30);
  g_->setFill(false);
  g_->setColor(kGreen);
  g_->circle(200, 60, 30);
  EXPECT_EQ(at(60, 60), kRed);
  EXPECT_EQ(at(60, 100), Color(10, 20, 30));  // outside: background
  EXPECT_EQ(at(200, 60), Color(10, 20, 30));  // outline: hollow
  EXPECT_GT(at(230, 60).g, 100);              // ... but its rim is drawn
}

TEST_F(GlTest, ConcavePolygonLeavesItsNotchEmpty) {
  // An L shape: the notch at the top right must stay black.
  g_->setColor(kBlue);
  g_->polygon({{20, 20}, {60, 20}, {60, 80}, {120, 80}, {120, 120}, {20, 120}});
  // A convex polygon after it fills completely.
  g_->setColor(kRed);
  g_->polygon({{150, 20}, {190, 20}, {190, 60}, {150, 60}});
  EXPECT_EQ(at(40, 40), kBlue);
  EXPECT_EQ(at(100, 100), kBlue);
  EXPECT_EQ(at(100, 40), kBlack);
  EXPECT_EQ(at(170, 40), kRed);
}

TEST_F(GlTest, RotatedRectWideLineAndArrow) {
  g_->setColor(kRed);
  g_->rotatedRect(60, 60, 80, 10, 3.14159265f / 2);  // now tall and thin
  g_->setLineWidth(9);
  g_->setColor(kGreen);
  g_->line(150, 20, 150, 120);
  g_->setLineWidth(1);
  g_->setColor(kBlue);
  g_->arrow(200, 200, 300, 200, 20);
  EXPECT_EQ(at(60, 30), kRed);
  EXPECT_EQ(at(30, 60), kBlack);
  EXPECT_EQ(at(153, 70), kGreen);  // within the 9 px width
  EXPECT_EQ(at(158, 70), kBlack);
  EXPECT_EQ(at(290, 203), kBlue);  // inside the head, off the shaft
}

// A picture written to a file shows the same arrow head and rotated
// rectangle as the window: both canvases take their points from one place.
TEST_F(GlTest, WindowAndPictureDrawTheSameArrowAndRotatedRect) {
  PixelCanvas picture(kW, kH);
  picture.clear(kBlack);
  for (Graphics* g : {static_cast<Graphics*>(g_.get()), static_cast<Graphics*>(&picture)}) {
    g->setColor(kBlue);
    g->setLineWidth(3);
    g->arrow(200, 200, 300, 200, 20);  // head: base at x 280, 20 wide
    g->setColor(kRed);
    g->rotatedRect(60, 120, 80, 10, 3.14159265f / 4);
  }
  const struct {
    int x, y;
    Color expected;
  } points[] = {
      {296, 200, kBlue},   // near the tip
      {285, 204, kBlue},   // in the head, off the shaft
      {285, 211, kBlack},  // beside the head
      {276, 206, kBlack},  // behind the head's base
      {306, 200, kBlack},  // past the tip
      {240, 200, kBlue},   // the shaft
      {60, 120, kRed},     // the rectangle's centre
      {80, 140, kRed},     // along its long side, turned a quarter of pi
      {80, 100, kBlack},   // across it
  };
  for (const auto& p : points) {
    const uint8_t* q = picture.picture().pixel(p.x, p.y);
    const Color window = at(p.x, p.y);
    EXPECT_EQ(window, p.expected) << "window at " << p.x << "," << p.y;
    EXPECT_EQ(Color(q[0], q[1], q[2], q[3]), p.expected) << "picture at " << p.x << "," << p.y;
  }
}

TEST_F(GlTest, AlphaBlendsOverTheBackground) {
  g_->setColor(Color(255, 255, 255, 128));
  g_->rect(0, 0, 50, 50);
  Color c = at(25, 25);
  EXPECT_NEAR(c.r, 128, 2);
  EXPECT_NEAR(c.b, 128, 2);
}

TEST_F(GlTest, ImagesAreTintedByTheColour) {
  Image white(4, 4);
  for (size_t i = 0; i < white.rgba().size(); ++i) white.rgba()[i] = 255;
  white.pixel(0, 0)[3] = 0;  // one transparent pixel
  ImageHandle h = g_->addImage(white);
  ASSERT_TRUE(h.loaded());
  g_->setColor(kGreen);
  g_->image(h, 100, 100, 40, 40);
  EXPECT_EQ(at(120, 120), kGreen);
  EXPECT_EQ(at(101, 101), kBlack);  // transparent corner lets the background through
  g_->image(ImageHandle{}, 0, 0, 10, 10);  // an image that failed to load draws nothing
  EXPECT_EQ(at(5, 5), kBlack);
}

TEST_F(GlTest, MissingImageFileGivesAnEmptyHandle) {
  ImageHandle h = g_->loadImage("/nonexistent/icon.png", 50);
  EXPECT_FALSE(h.loaded());
}

TEST_F(GlTest, FontsMeasureAndDrawGreek) {
  std::string error;
  ASSERT_TRUE(g_->loadFonts(fontPath(), 768, &error)) << error;
  Font& medium = g_->font(FontSize::Medium);
  EXPECT_EQ(medium.pixelSize(), 23);
  EXPECT_TRUE(medium.hasGlyph(U'\u03a9'));
  const std::string omegaAlpha = "\xce\xa9\xce\xb1";  // capital omega, alpha
  float w = g_->textWidth(FontSize::Medium, omegaAlpha);
  EXPECT_GT(w, 15);
  EXPECT_LT(w, 46);
  EXPECT_GT(g_->textWidth(FontSize::Huge, "A"), 4 * g_->textWidth(FontSize::Small, "A"));
  EXPECT_NEAR(g_->lineHeight(FontSize::Medium), 23 * 1.15, 3);
  EXPECT_GT(g_->textHeight(FontSize::Medium, "gH"), g_->textHeight(FontSize::Medium, "H"));
  EXPECT_EQ(g_->textWidth(FontSize::Medium, ""), 0);

  g_->setColor(Color(255, 255, 255));
  g_->text(FontSize::Huge, omegaAlpha, 20, 150);
  int lit = 0;
  for (int y = 30; y < 160; ++y)
    for (int x = 20; x < 160; ++x) lit += at(x, y).r > 128;
  EXPECT_GT(lit, 500);
}

TEST_F(GlTest, BadFontFileKeepsTheOldFonts) {
  ASSERT_TRUE(g_->loadFonts(fontPath(), 768));
  std::string error;
  EXPECT_FALSE(g_->loadFonts("/nonexistent/times.ttf", 1080, &error));
  EXPECT_NE(error.find("/nonexistent/times.ttf"), std::string::npos);
  EXPECT_EQ(g_->font(FontSize::Small).pixelSize(), 15);
}

TEST_F(GlTest, FrameSavesAsAPngOfTheWindowSize) {
  g_->clear(Color(1, 2, 3));
  g_->setColor(kRed);
  g_->rect(0, 0, 10, 10);  // top left, to catch a flipped frame
  std::string path = ::testing::TempDir() + "sorvane_frame_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(g_->readFrame().savePng(path));
  Image back;
  ASSERT_TRUE(back.load(path));
  EXPECT_EQ(back.width(), kW);
  EXPECT_EQ(back.height(), kH);
  EXPECT_EQ(back.pixel(2, 2)[0], 255);
  EXPECT_EQ(back.pixel(kW - 2, kH - 2)[2], 3);
}

}  // namespace
}  // namespace sorvane
