// The arrow and rotated rectangle both canvases paint: where the head's tip
// lies, how large the head is, where the shaft stops.

#include "platform/shape_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvane {
namespace {

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(ArrowGeometry, HeadTipsTheEndPointAndIsHeadSizeLongAndWide) {
  struct Case {
    float x1, y1, x2, y2, headSize;
  } cases[] = {{200, 200, 300, 200, 20}, {50, 80, 50, 10, 6}, {0, 0, -30, 40, 12.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
    const ArrowGeometry a = arrowGeometry(c.x1, c.y1, c.x2, c.y2, c.headSize);
    ASSERT_TRUE(a.drawn);
    ASSERT_TRUE(a.hasHead);
    const Point tip = a.head[0], left = a.head[1], right = a.head[2];
    EXPECT_FLOAT_EQ(tip.x, c.x2);
    EXPECT_FLOAT_EQ(tip.y, c.y2);
    EXPECT_NEAR(distance(left, right), c.headSize, 1e-4);  // the base's width
    const Point base{(left.x + right.x) / 2, (left.y + right.y) / 2};
    EXPECT_NEAR(distance(base, tip), c.headSize, 1e-4);  // the head's length
    // The base's middle lies on the line, towards the start.
    EXPECT_NEAR(distance({c.x1, c.y1}, base) + distance(base, tip), distance({c.x1, c.y1}, tip), 1e-3);
    // The shaft runs from the start to the base, never past it into the tip.
    EXPECT_FLOAT_EQ(a.shaftFrom.x, c.x1);
    EXPECT_FLOAT_EQ(a.shaftFrom.y, c.y1);
    EXPECT_NEAR(a.shaftTo.x, base.x, 1e-4);
    EXPECT_NEAR(a.shaftTo.y, base.y, 1e-4);
  }
}

TEST(ArrowGeometry, DegenerateArrows) {
  EXPECT_FALSE(arrowGeometry(5, 5, 5, 5, 10).drawn) << "no direction: nothing";

  const ArrowGeometry headless = arrowGeometry(0, 0, 10, 0, 0);
  ASSERT_TRUE(headless.drawn);
  EXPECT_FALSE(headless.hasHead);
  EXPECT_FLOAT_EQ(headless.shaftTo.x, 10) << "without a head the line reaches the end";

  // A head longer than the arrow keeps its size; no shaft runs backwards.
  const ArrowGeometry stubby = arrowGeometry(0, 0, 4, 0, 10);
  ASSERT_TRUE(stubby.hasHead);
  EXPECT_FLOAT_EQ(stubby.head[1].x, -6);
  EXPECT_FLOAT_EQ(stubby.shaftTo.x, stubby.shaftFrom.x);
}

TEST(RotatedRectCorners, TurnAboutTheCentre) {
  // Unrotated: the corners of the box, in order around it.
  const auto flat = rotatedRectCorners(60, 60, 80, 10, 0);
  EXPECT_FLOAT_EQ(flat[0].x, 20);
  EXPECT_FLOAT_EQ(flat[0].y, 55);
  EXPECT_FLOAT_EQ(flat[2].x, 100);
  EXPECT_FLOAT_EQ(flat[2].y, 65);
  // A quarter turn makes it tall and thin about the same centre.
  const auto tall = rotatedRectCorners(60, 60, 80, 10, static_cast<float>(M_PI / 2));
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const Point& p : tall) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  EXPECT_NEAR(minX, 55, 1e-3);
  EXPECT_NEAR(maxX, 65, 1e-3);
  EXPECT_NEAR(minY, 20, 1e-3);
  EXPECT_NEAR(maxY, 100, 1e-3);
  // Neighbouring corners stay a side apart.
  EXPECT_NEAR(distance(tall[0], tall[1]), 80, 1e-3);
  EXPECT_NEAR(distance(tall[1], tall[2]), 10, 1e-3);
}

}  // namespace
}  // namespace sorvane
