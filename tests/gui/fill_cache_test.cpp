#include "platform/gui/fill_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

float area(const std::vector<Point>& triangles) {
  float sum = 0;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Point a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return sum;
}

bool covered(const std::vector<Point>& triangles, Point p) {
  auto side = [](Point a, Point b, Point q) { return (b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y); };
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const float d1 = side(triangles[i], triangles[i + 1], p), d2 = side(triangles[i + 1], triangles[i + 2], p),
                d3 = side(triangles[i + 2], triangles[i], p);
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

// A ring sector as the keyboard draws one: a vertex every 0.02 of a 30 degree
// key along the outer arc, then back along the inner arc.
std::vector<Point> ringSector(float rIn, float rOut) {
  std::vector<Point> pts;
  const float key = 3.14159265f / 6;
  for (int i = 0; i <= 50; ++i) pts.push_back({rOut * std::cos(i * 0.02f * key), rOut * std::sin(i * 0.02f * key)});
  for (int i = 50; i >= 0; --i) pts.push_back({rIn * std::cos(i * 0.02f * key), rIn * std::sin(i * 0.02f * key)});
  return pts;
}

TEST(FillCacheTest, FillsConcaveAndSelfCrossingOutlinesByTheEvenOddRule) {
  FillCache cache;
  // An L: 40 x 60 plus 100 x 40, with its notch empty.
  const auto& l = cache.fill({{20, 20}, {60, 20}, {60, 80}, {120, 80}, {120, 120}, {20, 120}}).triangles;
  EXPECT_NEAR(area(l), 40 * 60 + 100 * 40, 0.5f);
  EXPECT_TRUE(covered(l, {100, 100}));
  EXPECT_FALSE(covered(l, {100, 40}));
  // A five-pointed star drawn in one stroke: the tips fill, the centre (crossed twice) does not.
  std::vector<Point> star;
  for (int i = 0; i < 5; ++i) {
    const float a = 2 * 3.14159265f * (2 * i) / 5;
    star.push_back({100 * std::sin(a), -100 * std::cos(a)});
  }
  const auto& s = cache.fill(star).triangles;
  EXPECT_TRUE(covered(s, {0, -80}));
  EXPECT_FALSE(covered(s, {0, 0}));
}

TEST(FillCacheTest, DenseArcsKeepTheirShapeWithFewerPoints) {
  FillCache cache;
  const std::vector<Point> sector = ringSector(230, 422);
  const FillCache::Fill& f = cache.fill(sector);
  EXPECT_LT(f.edge.size(), sector.size() / 2);
  // Every dropped point stays within the tolerance of the simplified outline,
  // and the filled area matches the sector's to a fraction of a percent.
  for (const Point& p : sector) {
    float nearest = 1e9f;
    for (size_t i = 0; i < f.edge.size(); ++i) {
      const Point a = f.edge[i], b = f.edge[(i + 1) % f.edge.size()];
      const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      const float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0;
      nearest = std::min(nearest, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
    }
    EXPECT_LE(nearest, FillCache::kTolerance + 1e-3f);
  }
  const float exact = (422.0f * 422 - 230.0f * 230) * 3.14159265f / 12;
  EXPECT_NEAR(area(f.triangles), exact, 0.002f * exact);
}

TEST(FillCacheTest, KeepsAnOutlineWhileItIsDrawnAndForgetsItAfterAFrameWithout) {
  FillCache cache;
  const std::vector<Point> a = ringSector(100, 200), b = ringSector(100, 201);
  const FillCache::Fill* first = &cache.fill(a);
  cache.endFrame();
  EXPECT_EQ(&cache.fill(a), first);  // the same entry, not tessellated again
  cache.fill(b);
  EXPECT_EQ(cache.size(), 2u);
  cache.endFrame();
  cache.fill(b);
  cache.endFrame();  // `a` missed one frame: still kept
  EXPECT_EQ(cache.size(), 2u);
  cache.fill(b);
  cache.endFrame();  // ... and two: dropped
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.fill({{0, 0}, {1, 1}}).triangles.empty());
}

}  // namespace
}  // namespace sorvane
