#pragma once
// A small anti-aliased rasteriser for the default icons: shapes are signed
// distance functions (negative inside) in canvas units (0..1 across the
// shorter side, y down), filled with coverage clamp(0.5 - d_pixels) and
// composited "over" in straight alpha.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace icons {

struct Vec {
  float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
inline float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec a) { return std::sqrt(dot(a, a)); }

using Shape = std::function<float(Vec)>;

struct Rgba {
  float r = 1, g = 1, b = 1, a = 1;
};

// Primitives.
Shape circle(Vec c, float r);
Shape ring(Vec c, float r, float width);
Shape box(Vec c, Vec half, float radius = 0, float angle = 0);
Shape capsule(Vec a, Vec b, float width);
Shape polyline(const std::vector<Vec>& pts, float width);
Shape polygon(std::vector<Vec> pts);
// Stroke of the arc of radius r about c from angle a0 to a1 (radians, y down,
// 0 = right, increasing clockwise on screen), round ends.
Shape arc(Vec c, float r, float a0, float a1, float width);

// Combinators.
Shape unite(std::vector<Shape> parts);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
Shape outlineOf(Shape s, float width);

class Canvas {
 public:
  Canvas(int width, int height);
  void fill(const Shape& s, Rgba colour = {});
  // Punches the shape out of what is drawn so far.
  void erase(const Shape& s);
  // Text centred on cx with its baseline at y (canvas units); `height` is the
  // em size in canvas units.
  bool text(const std::string& utf8, const std::string& fontPath, float height, float cx, float y,
            Rgba colour = {});
  bool savePng(const std::string& path) const;

 private:
  void blend(int x, int y, float coverage, Rgba c);
  int w_, h_;
  float unit_;  // pixels per canvas unit
  std::vector<float> px_;
};

}  // namespace icons
