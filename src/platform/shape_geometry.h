#pragma once
// The points of the composite shapes every Graphics draws the same way: a
// rotated rectangle and an arrow. The OpenGL and the software canvas both
// paint from these, so a picture written to a file and the window agree.

#include <array>

#include "platform/graphics.h"

namespace sorvane {

// Corners of a w x h rectangle centred on (cx, cy), rotated by `radians`
// about its centre, in order around it.
std::array<Point, 4> rotatedRectCorners(float cx, float cy, float w, float h, float radians);

// An arrow from `from` to `to` with a head of size `headSize` (see
// Graphics::arrow): the shaft runs from `from` to the head's base, and the
// head is a filled triangle `headSize` long and `headSize` wide at its base,
// its tip on `to`. A head longer than the arrow keeps its size (the shaft is
// then empty); no size, no head.
struct ArrowGeometry {
  bool drawn = false;  // false for an arrow of length 0, which draws nothing
  Point shaftFrom, shaftTo;
  bool hasHead = false;
  std::array<Point, 3> head{};  // tip first
};
ArrowGeometry arrowGeometry(float x1, float y1, float x2, float y2, float headSize);

}  // namespace sorvane
