#pragma once
// A tiny antialiased mask painter for the instrument icons: shapes in unit
// coordinates (0..1, y down) are filled into a supersampled coverage mask and
// saved as a white-on-transparent PNG.

#include <string>
#include <utility>
#include <vector>

namespace sorvane::tools {

class IconCanvas {
 public:
  explicit IconCanvas(int size = 128, int supersample = 4);

  void disc(float cx, float cy, float r);
  void ellipse(float cx, float cy, float rx, float ry);
  void ring(float cx, float cy, float r, float width);
  void rect(float x0, float y0, float x1, float y1);
  void line(float x0, float y0, float x1, float y1, float width);
  void polygon(const std::vector<std::pair<float, float>>& points);
  // Paint transparent instead of white until called again with false.
  void eraseMode(bool on) { erase_ = on; }

  bool savePng(const std::string& path) const;

 private:
  template <typename Inside>
  void fill(float x0, float y0, float x1, float y1, Inside inside);

  int size_, ss_, n_;
  std::vector<unsigned char> mask_;  // n_ x n_, 0 or 1
  bool erase_ = false;
};

}  // namespace sorvane::tools
