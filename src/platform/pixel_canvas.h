#pragma once
// A Graphics that paints into an RGBA picture in memory, with no window and
// no OpenGL: pictures the program writes to files (the timing chart after a
// run) are drawn through it, also by `sorvane play`. Shapes are anti-aliased
// by coverage (lines, discs, rings); polygons are filled at pixel centres.
// Text uses the TrueType font given to loadFonts (sizes as on screen);
// without fonts, text is measured roughly and not drawn. Pictures
// (loadImage) are not supported: they load as nothing.
//
// Threads: one owner at a time.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/image.h"

namespace sorvane {

class PixelCanvas final : public Graphics {
 public:
  PixelCanvas(int width, int height);
  ~PixelCanvas() override;

  const Image& picture() const { return image_; }

  int width() const override { return image_.width(); }
  int height() const override { return image_.height(); }
  bool loadFonts(const std::string& ttfPath, int windowHeight, std::string* error) override;

  void setColor(Color c) override { color_ = c; }
  void setFill(bool filled) override { fill_ = filled; }
  void setLineWidth(float w) override { lineWidth_ = w > 0.1f ? w : 0.1f; }
  void setCircleResolution(int) override {}
  void clear(Color background) override;

  void circle(float cx, float cy, float radius) override;
  void line(float x1, float y1, float x2, float y2) override;
  void rect(float x, float y, float w, float h) override;
  void rotatedRect(float cx, float cy, float w, float h, float radians) override;
  void polygon(const std::vector<Point>& points) override;
  void arrow(float x1, float y1, float x2, float y2, float headSize) override;

  ImageHandle loadImage(const std::string&, int = 0) override { return {}; }
  void image(const ImageHandle&, float, float, float, float) override {}

  void text(FontSize font, const std::string& utf8, float x, float y) override;
  float textWidth(FontSize font, const std::string& utf8) const override;
  float textHeight(FontSize font, const std::string& utf8) const override;
  float lineHeight(FontSize font) const override;

 private:
  struct Face;
  // Blends the current colour into pixel (x, y) with coverage 0..1.
  void blend(int x, int y, float coverage);
  Face* face(FontSize font) const;

  Image image_;
  Color color_;
  bool fill_ = true;
  float lineWidth_ = 1;
  std::unique_ptr<Face> faces_[4];
};

}  // namespace sorvane
