#pragma once
// The program's Graphics: OpenGL 2.1 immediate mode in window pixels (origin
// top left, y down). Owns the four fonts and the textures of loaded images.
// Needs the window's context current; main thread only.
//
// Filled polygons are tessellated (even-odd,
// so concave outlines such as ring sectors fill correctly) and the triangles
// kept while the same outline comes back frame after frame. The window has
// no multisampling; opaque shapes get smooth edges from anti-aliased lines.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/gui/fill_cache.h"
#include "platform/gui/font.h"
#include "platform/image.h"

namespace sorvane {

class GlGraphics final : public Graphics {
 public:
  GlGraphics();
  ~GlGraphics() override;

  // Sets the viewport and projection for a framebuffer of w x h pixels and the
  // default state (blending on). Call at the start of every frame.
  void beginFrame(int w, int h) override;

  // (Re)loads the four fonts from `ttfPath` at the sizes for this window
  // height. Returns false when the font file could not be read (the old fonts
  // are then kept); `error` names the file.
  bool loadFonts(const std::string& ttfPath, int windowHeight, std::string* error = nullptr) override;
  Font& font(FontSize size) { return *fonts_[static_cast<int>(size)]; }

  // Uploads a picture already in memory (e.g. one drawn by the program).
  ImageHandle addImage(const Image& img);
  // Reads the current frame (before the swap) into an image, top row first.
  Image readFrame() const;

  int width() const override { return width_; }
  int height() const override { return height_; }
  void setColor(Color c) override;
  void setFill(bool filled) override { filled_ = filled; }
  void setLineWidth(float w) override;
  void setCircleResolution(int segments) override;
  void clear(Color background) override;

  void circle(float cx, float cy, float radius) override;
  void line(float x1, float y1, float x2, float y2) override;
  void rect(float x, float y, float w, float h) override;
  void rotatedRect(float cx, float cy, float w, float h, float radians) override;
  void polygon(const std::vector<Point>& points) override;
  void arrow(float x1, float y1, float x2, float y2, float headSize) override;

  ImageHandle loadImage(const std::string& path, int targetHeight = 0) override;
  void image(const ImageHandle& img, float x, float y, float w, float h) override;

  void text(FontSize font, const std::string& utf8, float x, float y) override;
  float textWidth(FontSize font, const std::string& utf8) const override;
  float textHeight(FontSize font, const std::string& utf8) const override;
  float lineHeight(FontSize font) const override;

 private:
  void drawVertices(unsigned mode, const std::vector<Point>& pts);
  void smoothEdge(const std::vector<Point>& loop);
  void fillConvex(const std::vector<Point>& pts);
  void fillAny(const std::vector<Point>& pts);
  void outline(const std::vector<Point>& pts);
  void shape(const std::vector<Point>& pts, bool convex);

  int width_ = 0, height_ = 0;
  Color color_;
  bool filled_ = true;
  float lineWidth_ = 1.0f;
  int circleResolution_ = 60;
  std::array<std::unique_ptr<Font>, 4> fonts_;
  std::vector<unsigned> textures_;
  FillCache fills_;
  // Scratch kept between calls, so drawing a frame allocates little.
  std::vector<Point> unitCircle_, circlePoints_, band_, outerEdge_, innerEdge_;
};

}  // namespace sorvane
