/*
 * Computes the points of the two composite shapes from plain trigonometry: rectangle corners by
 * rotating offsets from the centre, and an arrow's shaft and triangular head from the segment's
 * unit direction.
 */
#include "platform/shape_geometry.h"

#include <cmath>

namespace sorvane {

std::array<Point, 4> rotatedRectCorners(float cx, float cy, float w, float h, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  const float u[4] = {-w / 2, w / 2, w / 2, -w / 2};
  const float v[4] = {-h / 2, -h / 2, h / 2, h / 2};
  std::array<Point, 4> corners;
  // Each offset (u, v) is rotated by the usual 2D rotation and moved to the centre; with radians
  // 0, w 4 and h 2 at (0, 0), corner 0 is (-2, -1).
  for (int i = 0; i < 4; ++i) corners[i] = {cx + u[i] * c - v[i] * s, cy + u[i] * s + v[i] * c};
  return corners;
}

ArrowGeometry arrowGeometry(float x1, float y1, float x2, float y2, float headSize) {
  ArrowGeometry a;
  const float dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
  // The negated test also catches NaN coordinates, leaving drawn false.
  if (!(len > 0)) return a;
  a.drawn = true;
  a.shaftFrom = {x1, y1};
  a.shaftTo = {x2, y2};
  if (!(headSize > 0)) return a;
  const float ux = dx / len, uy = dy / len;
  const Point base{x2 - ux * headSize, y2 - uy * headSize};
  // The shaft stops at the head's base so a wide line never shows beside the
  // narrow tip.
  a.shaftTo = headSize < len ? base : a.shaftFrom;
  // The unit direction turned a quarter turn, scaled to half the head size, so the base spans
  // headSize across.
  const float hx = -uy * headSize / 2, hy = ux * headSize / 2;
  a.hasHead = true;
  a.head = {Point{x2, y2}, Point{base.x + hx, base.y + hy}, Point{base.x - hx, base.y - hy}};
  return a;
}

}  // namespace sorvane
