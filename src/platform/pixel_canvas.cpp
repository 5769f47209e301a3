/*
 * Draws shapes and text in software onto an RGBA Image, antialiasing by coverage. Every primitive
 * computes a coverage per pixel and hands it to blend(), which mixes the current colour over the
 * pixel and ignores pixels off the canvas. Text uses four FreeType faces, one per FontSize, built
 * together by loadFonts. Each face renders a glyph the first time it is asked for and keeps it.
 * Until fonts load, text draws nothing and the measuring methods return estimates from the font's
 * pixel size.
 */
#include "platform/pixel_canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "platform/app_state.h"
#include "platform/shape_geometry.h"
#include "platform/text_lines.h"

namespace sorvane {

namespace {

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The font's pixel size on a canvas this high, at least 1 (for measuring without fonts).
float roughSize(FontSize font, int height) { return static_cast<float>(std::max(1, fontPixelSize(font, height))); }

// Distance from p to the segment a-b.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  // t is where p projects onto the line, clamped to the segment so points beyond an end measure to
  // that end; a zero-length segment measures to a.
  float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = clamp01(t);
  const float qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

}  // namespace

// One face at one pixel size with the glyphs rendered so far.
struct PixelCanvas::Face {
  struct Glyph {
    int left = 0, top = 0, w = 0, h = 0;
    float advance = 0;
    std::vector<uint8_t> alpha;
  };
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  float lineHeight = 0;
  std::map<char32_t, Glyph> glyphs;

  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Glyphs are rendered once and cached. Ones that fail to load are cached too: they stay empty
  // with zero advance and are not retried.
  const Glyph& glyph(char32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.w = static_cast<int>(bm.width);
      g.h = static_cast<int>(bm.rows);
      g.advance = static_cast<float>(slot->advance.x) / 64.0f;
      g.alpha.resize(static_cast<size_t>(g.w) * g.h);
      // Rows are copied one by one because the bitmap's pitch can be wider than its width.
      for (int r = 0; r < g.h; ++r) std::copy_n(bm.buffer + r * bm.pitch, g.w, &g.alpha[static_cast<size_t>(r) * g.w]);
    }
    return glyphs.emplace(cp, std::move(g)).first->second;
  }
};

PixelCanvas::PixelCanvas(int width, int height) : image_(std::max(1, width), std::max(1, height)) {}
PixelCanvas::~PixelCanvas() = default;

bool PixelCanvas::loadFonts(const std::string& ttfPath, int windowHeight, std::string* error) {
  // All four faces are built before any is installed, so a failure leaves the previously loaded
  // faces in place.
  std::unique_ptr<Face> fresh[4];
  for (int i = 0; i < 4; ++i) {
    auto f = std::make_unique<Face>();
    if (FT_Init_FreeType(&f->library) != 0 || FT_New_Face(f->library, ttfPath.c_str(), 0, &f->face) != 0) {
      if (error) *error = ttfPath + ": not a font that can be read";
      return false;
    }
    FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(std::max(1, fontPixelSize(static_cast<FontSize>(i), windowHeight))));
    f->lineHeight = static_cast<float>(f->face->size->metrics.height) / 64.0f;
    fresh[i] = std::move(f);
  }
  for (int i = 0; i < 4; ++i) faces_[i] = std::move(fresh[i]);
  return true;
}

PixelCanvas::Face* PixelCanvas::face(FontSize font) const { return faces_[static_cast<int>(font)].get(); }

void PixelCanvas::clear(Color background) {
  std::vector<uint8_t>& px = image_.rgba();
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = background.r;
    px[i + 1] = background.g;
    px[i + 2] = background.b;
    px[i + 3] = background.a;
  }
}

void PixelCanvas::blend(int x, int y, float coverage) {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height() || coverage <= 0) return;
  // Coverage scales the colour's own alpha. White at full alpha with coverage 0.5 over an opaque
  // black pixel gives 255 * 0.5 = 127.5, rounded to 128, and the alpha stays 255.
  const float a = clamp01(coverage) * static_cast<float>(color_.a) / 255.0f;
  uint8_t* p = image_.pixel(x, y);
  const uint8_t src[3] = {color_.r, color_.g, color_.b};
  for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(src[c] * a + p[c] * (1 - a)));
  p[3] = static_cast<uint8_t>(std::lround(255.0f * a + p[3] * (1 - a)));
}

void PixelCanvas::circle(float cx, float cy, float radius) {
  // Outlines are a ring of the line width centred on the radius.
  const float outer = fill_ ? radius : radius + lineWidth_ / 2;
  const float inner = fill_ ? -1 : radius - lineWidth_ / 2;
  // The bounding box has a one-pixel margin for the edge ramp and is clipped to the canvas.
  const int x0 = static_cast<int>(std::floor(cx - outer - 1)), x1 = static_cast<int>(std::ceil(cx + outer + 1));
  const int y0 = static_cast<int>(std::floor(cy - outer - 1)), y1 = static_cast<int>(std::ceil(cy + outer + 1));
  for (int y = std::max(0, y0); y <= std::min(image_.height() - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(image_.width() - 1, x1); ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // Coverage ramps over one pixel at each edge. Radius 10 and line width 2 give outer 11 and
      // inner 9, so a pixel centre at distance 10 gets 1 and one at distance 11 gets 0.5. Filling
      // sets inner to -1, so only the outer edge counts.
      blend(x, y, std::min(clamp01(outer + 0.5f - d), clamp01(d - inner + 0.5f)));
    }
  }
}

void PixelCanvas::line(float x1, float y1, float x2, float y2) {
  const float half = lineWidth_ / 2;
  const int xa = static_cast<int>(std::floor(std::min(x1, x2) - half - 1));
  const int xb = static_cast<int>(std::ceil(std::max(x1, x2) + half + 1));
  const int ya = static_cast<int>(std::floor(std::min(y1, y2) - half - 1));
  const int yb = static_cast<int>(std::ceil(std::max(y1, y2) + half + 1));
  for (int y = std::max(0, ya); y <= std::min(image_.height() - 1, yb); ++y)
    for (int x = std::max(0, xa); x <= std::min(image_.width() - 1, xb); ++x)
      blend(x, y, clamp01(half + 0.5f - segmentDistance(x + 0.5f, y + 0.5f, x1, y1, x2, y2)));
}

void PixelCanvas::rect(float x, float y, float w, float h) {
  if (!fill_) {
    line(x, y, x + w, y);
    line(x + w, y, x + w, y + h);
    line(x + w, y + h, x, y + h);
    line(x, y + h, x, y);
    return;
  }
  // Filled rectangles go through the polygon filler, so their edges are not antialiased.
  polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

void PixelCanvas::rotatedRect(float cx, float cy, float w, float h, float radians) {
  const std::array<Point, 4> corners = rotatedRectCorners(cx, cy, w, h, radians);
  polygon({corners.begin(), corners.end()});
}

void PixelCanvas::polygon(const std::vector<Point>& points) {
  if (points.size() < 3) return;
  if (!fill_) {
    for (size_t i = 0; i < points.size(); ++i) {
      const Point& a = points[i];
      const Point& b = points[(i + 1) % points.size()];
      line(a.x, a.y, b.x, b.y);
    }
    return;
  }
  float top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<float> xs;
  for (int y = std::max(0, static_cast<int>(std::floor(top))); y <= std::min(image_.height() - 1, static_cast<int>(bottom));
       ++y) {
    // Even-odd crossings of the scanline through the pixel centres.
    const float sy = y + 0.5f;
    xs.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const Point& a = points[i];
      const Point& b = points[(i + 1) % points.size()];
      // The half-open test counts an edge only when its ends lie on opposite sides of the
      // scanline. A vertex on the line is therefore counted once, and horizontal edges never
      // divide by zero.
      if ((a.y <= sy) == (b.y <= sy)) continue;
      xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Pixels from the rounded left crossing up to, but not including, the rounded right one are
      // filled at full coverage.
      const int from = std::max(0, static_cast<int>(std::lround(xs[i])));
      const int to = std::min(image_.width(), static_cast<int>(std::lround(xs[i + 1])));
      for (int x = from; x < to; ++x) blend(x, y, 1);
    }
  }
}

void PixelCanvas::arrow(float x1, float y1, float x2, float y2, float headSize) {
  const ArrowGeometry a = arrowGeometry(x1, y1, x2, y2, headSize);
  if (!a.drawn) return;
  if (a.shaftFrom.x != a.shaftTo.x || a.shaftFrom.y != a.shaftTo.y)
    line(a.shaftFrom.x, a.shaftFrom.y, a.shaftTo.x, a.shaftTo.y);
  if (!a.hasHead) return;
  const bool filled = fill_;
  // The head is always filled, and the caller's fill setting is restored afterwards.
  fill_ = true;
  polygon({a.head.begin(), a.head.end()});
  fill_ = filled;
}

void PixelCanvas::text(FontSize font, const std::string& utf8, float x, float y) {
  Face* f = face(font);
  if (!f) return;
  float pen = x;
  for (size_t pos = 0; pos < utf8.size();) {
    const Face::Glyph& g = f->glyph(nextCodePoint(utf8, pos));
    // y is the baseline: each bitmap is placed g.top pixels above it. The pen keeps fractional
    // advances and rounds only where a glyph is placed.
    const int gx = static_cast<int>(std::lround(pen)) + g.left, gy = static_cast<int>(std::lround(y)) - g.top;
    for (int r = 0; r < g.h; ++r)
      for (int c = 0; c < g.w; ++c) blend(gx + c, gy + r, g.alpha[static_cast<size_t>(r) * g.w + c] / 255.0f);
    pen += g.advance;
  }
}

float PixelCanvas::textWidth(FontSize font, const std::string& utf8) const {
  Face* f = face(font);
  // Without a face, each code point is estimated as half the font's pixel size wide.
  if (!f) return 0.5f * roughSize(font, height()) * static_cast<float>(utf8Length(utf8));
  float w = 0;
  for (size_t pos = 0; pos < utf8.size();) w += f->glyph(nextCodePoint(utf8, pos)).advance;
  return w;
}

float PixelCanvas::textHeight(FontSize font, const std::string& utf8) const {
  Face* f = face(font);
  if (!f) return 0.7f * roughSize(font, height());
  int top = 0, bottom = 0;
  bool any = false;
  for (size_t pos = 0; pos < utf8.size();) {
    const Face::Glyph& g = f->glyph(nextCodePoint(utf8, pos));
    // Glyphs with no bitmap add nothing to the inked height; pos has already moved on.
    if (g.h == 0) continue;
    top = any ? std::max(top, g.top) : g.top;
    bottom = any ? std::min(bottom, g.top - g.h) : g.top - g.h;
    any = true;
  }
  // The height runs from the highest glyph top to the lowest glyph bottom relative to the
  // baseline; text with no ink gives 0.
  return any ? static_cast<float>(top - bottom) : 0;
}

float PixelCanvas::lineHeight(FontSize font) const {
  Face* f = face(font);
  return f ? f->lineHeight : 1.2f * roughSize(font, height());
}

}  // namespace sorvane
