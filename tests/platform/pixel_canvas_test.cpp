// The software canvas: shapes land where the Graphics contract says, text
// draws with a real font, and the picture encodes as a PNG that reads back.

#include "platform/pixel_canvas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sorvane {
namespace {

bool isRed(const PixelCanvas& c, int x, int y) {
  const uint8_t* p = c.picture().pixel(x, y);
  return p[0] > 200 && p[1] < 50 && p[2] < 50;
}

int inkIn(const PixelCanvas& c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += c.picture().pixel(x, y)[0] > 100;
  return n;
}

TEST(PixelCanvas, ShapesCoverTheirAreaOnly) {
  PixelCanvas c(100, 80);
  c.clear(Color(0, 0, 0));
  c.setColor(Color(255, 0, 0));
  c.circle(20, 20, 10);
  EXPECT_TRUE(isRed(c, 20, 20));
  EXPECT_TRUE(isRed(c, 27, 20));
  EXPECT_FALSE(isRed(c, 32, 20));
  c.setFill(false);
  c.setLineWidth(2);
  c.circle(60, 20, 10);
  EXPECT_FALSE(isRed(c, 60, 20)) << "an outline leaves the inside";
  EXPECT_TRUE(isRed(c, 69, 19));
  c.setFill(true);
  c.polygon({{10, 50}, {40, 50}, {25, 70}});
  EXPECT_TRUE(isRed(c, 25, 55));
  EXPECT_FALSE(isRed(c, 12, 68));
  c.line(50, 60, 90, 60);
  EXPECT_TRUE(isRed(c, 70, 60));
  EXPECT_FALSE(isRed(c, 70, 64));
  // Half-transparent colour blends.
  c.setColor(Color(255, 255, 255, 128));
  c.rect(0, 0, 5, 5);
  EXPECT_NEAR(c.picture().pixel(2, 2)[1], 128, 1);
  // Off-canvas shapes are clipped, not a fault.
  c.circle(-500, 9000, 30);
  c.line(-1e6f, -1e6f, 1e6f, 1e6f);
}

TEST(PixelCanvas, TextDrawsWithTheFontAndPngReadsBack) {
  PixelCanvas c(300, 100);
  c.clear(Color(0, 0, 0));
  std::string error;
  // The font the build copies into the resource folder as "times.ttf".
  ASSERT_TRUE(c.loadFonts("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", 1000, &error)) << error;
  EXPECT_GT(c.textWidth(FontSize::Small, "WWW"), c.textWidth(FontSize::Small, "iii"));
  c.setColor(Color(255, 255, 255));
  c.text(FontSize::Medium, "Score", 10, 50);
  EXPECT_GT(inkIn(c, 10, 20, 120, 52), 50) << "glyphs above the baseline";
  EXPECT_EQ(inkIn(c, 150, 0, 300, 100), 0);

  std::string png;
  ASSERT_TRUE(c.picture().encodePng(&png));
  const auto path = std::filesystem::temp_directory_path() / ("sorvane_canvas_" + std::to_string(::getpid()) + ".png");
  std::ofstream(path, std::ios::binary) << png;
  Image back;
  ASSERT_TRUE(back.load(path.string(), &error)) << error;
  std::filesystem::remove(path);
  EXPECT_EQ(back.width(), 300);
  EXPECT_EQ(back.rgba(), c.picture().rgba());

  PixelCanvas none(10, 10);
  EXPECT_FALSE(none.loadFonts("/nonexistent/font.ttf", 100, &error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  none.text(FontSize::Small, "x", 1, 5);  // draws nothing, measures roughly
  EXPECT_GT(none.textWidth(FontSize::Small, "xx"), 0);
}

}  // namespace
}  // namespace sorvane
