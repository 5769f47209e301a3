#pragma once
// Drawing surface used by every view. Views only read state and paint through
// this interface; the program's implementation draws with OpenGL 2.1
// (platform/gui), tests use a recording fake. Coordinates are window pixels,
// origin top left, y downwards. Called on the main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

// RGBA colour with 0..255 channels, as the configuration files write them.
struct Color {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr Color() = default;
  constexpr Color(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color& o) const { return !(*this == o); }
};

struct Point {
  float x = 0, y = 0;
};

// The four sizes of the one TrueType font (2 %, 3 %, 5.2 % and 16 % of the window height).
enum class FontSize { Small = 0, Medium = 1, Large = 2, Huge = 3 };

// A loaded picture. Owned by whoever loaded it through Graphics::loadImage;
// an image that failed to load has id < 0 and is drawn as nothing.
struct ImageHandle {
  int id = -1;
  int width = 0;
  int height = 0;
  bool loaded() const { return id >= 0; }
};

class Graphics {
 public:
  virtual ~Graphics() = default;

  // Window size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;

  // Start of every frame: the drawing area is w x h pixels.
  virtual void beginFrame(int /*w*/, int /*h*/) {}
  // (Re)loads the four fonts at the sizes for a window height; false with
  // `error` naming the file when it cannot be read (the old fonts stay).
  virtual bool loadFonts(const std::string& /*ttfPath*/, int /*windowHeight*/, std::string* /*error*/) {
    return true;
  }

  // The bottom of the frame (the keyboard) through a cache of pixels: the
  // calls between these two may be kept and shown again, without drawing,
  // while a later frame makes exactly the same calls with the same state.
  // Implementations without such a cache draw directly; so does the window's
  // when something other than a clear was drawn before the layer this frame.
  virtual void beginCachedLayer() {}
  virtual void endCachedLayer() {}

  // State.
  virtual void setColor(Color c) = 0;
  virtual void setFill(bool filled) = 0;     // fill mode on, or outline mode
  virtual void setLineWidth(float w) = 0;
  virtual void setCircleResolution(int segments) = 0;
  virtual void clear(Color background) = 0;

  // Shapes, in the current colour, fill mode and line width.
  virtual void circle(float cx, float cy, float radius) = 0;
  virtual void line(float x1, float y1, float x2, float y2) = 0;
  virtual void rect(float x, float y, float w, float h) = 0;
  // Rectangle of size w x h centred on (cx, cy), rotated by `radians` about its centre.
  virtual void rotatedRect(float cx, float cy, float w, float h, float radians) = 0;
  virtual void polygon(const std::vector<Point>& points) = 0;
  // Line from (x1, y1) to (x2, y2) with a filled head at the end: `headSize`
  // is the head's length back from its tip at (x2, y2) and its width at its
  // base, in pixels; the line runs to the head's base. Every canvas takes the
  // points from arrowGeometry (platform/shape_geometry.h).
  virtual void arrow(float x1, float y1, float x2, float y2, float headSize) = 0;

  // Images. `loadImage` reads a PNG; with targetHeight > 0 it is resized to
  // that height keeping its aspect ratio. Drawing tints with the current colour.
  virtual ImageHandle loadImage(const std::string& path, int targetHeight = 0) = 0;
  virtual void image(const ImageHandle& img, float x, float y, float w, float h) = 0;

  // Text in the current colour; y is the baseline of the first line.
  virtual void text(FontSize font, const std::string& utf8, float x, float y) = 0;
  virtual float textWidth(FontSize font, const std::string& utf8) const = 0;
  virtual float textHeight(FontSize font, const std::string& utf8) const = 0;
  virtual float lineHeight(FontSize font) const = 0;
};

}  // namespace sorvane
