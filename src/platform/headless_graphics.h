#pragma once
// A Graphics that draws nothing: the screen of headless runs (`sorvane play`
// without pictures, whole-program tests) and the base of the tests' recording
// fake. Text is measured from the font sizes alone (half a font's pixel size
// per character), so pages lay out the same in every headless run; or, given
// FixedMetrics, with fixed sizes that a test can work positions out from by
// hand. beginFrame takes the frame's size as the window's.
//
// Threads: one owner at a time.

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace sorvane {

struct FixedMetrics {
  float charWidth = 10.0f;  // per byte
  float textHeight = 16.0f;
  float lineHeight = 20.0f;
  ImageHandle image{7, 64, 64};  // what every loadImage returns
};

class HeadlessGraphics : public Graphics {
 public:
  HeadlessGraphics(int width, int height) : width_(width), height_(height) {}
  HeadlessGraphics(int width, int height, FixedMetrics metrics)
      : width_(width), height_(height), fixed_(metrics) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  void beginFrame(int w, int h) override {
    width_ = w;
    height_ = h;
  }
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
  // Numbered handles, `targetHeight` square (64 without one); with fixed
  // metrics, their image.
  ImageHandle loadImage(const std::string& path, int targetHeight = 0) override;
  void image(const ImageHandle&, float, float, float, float) override {}
  void text(FontSize, const std::string&, float, float) override {}
  float textWidth(FontSize font, const std::string& utf8) const override;
  float textHeight(FontSize font, const std::string& utf8) const override;
  float lineHeight(FontSize font) const override;

 private:
  int width_, height_;
  std::optional<FixedMetrics> fixed_;
  int nextImage_ = 0;
};

}  // namespace sorvane
