/*
 * Rasterises shapes given as signed distance functions onto a float RGBA buffer and saves it as
 * PNG. Primitives build lambdas over canvas units, and combinators merge them with min and max.
 * fill samples every pixel centre, scales the distance to pixels, and turns it into a coverage
 * value that blend composites. erase lowers alpha only, and text draws FreeType glyph bitmaps
 * through the same blend. savePng converts the buffer to bytes, so all painting calls must come
 * before it.
 */
#include "canvas.h"

#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace icons {

Shape circle(Vec c, float r) {
  return [=](Vec p) { return length(p - c) - r; };
}

Shape ring(Vec c, float r, float width) {
  // Distance to the rim minus half the width, giving a band of that width centred on radius r.
  return [=](Vec p) { return std::fabs(length(p - c) - r) - width / 2; };
}

Shape box(Vec c, Vec half, float radius, float angle) {
  float cs = std::cos(angle), sn = std::sin(angle);
  return [=](Vec p) {
    Vec d = p - c;
    // d is rotated by -angle into the box frame and folded into the first quadrant. half is shrunk
    // by radius so that subtracting radius below rounds the corners while keeping the outer size.
    Vec q{std::fabs(cs * d.x + sn * d.y) - half.x + radius, std::fabs(-sn * d.x + cs * d.y) - half.y + radius};
    Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  };
}

Shape capsule(Vec a, Vec b, float width) {
  return [=](Vec p) {
    Vec pa = p - a, ba = b - a;
    // h is where p projects onto segment ab, clamped to the ends so that the caps come out round.
    float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    return length(pa - ba * h) - width / 2;
  };
}

Shape polyline(const std::vector<Vec>& pts, float width) {
  std::vector<Shape> parts;
  // With fewer than two points, parts stays empty and the empty union draws nothing.
  for (size_t i = 1; i < pts.size(); ++i) parts.push_back(capsule(pts[i - 1], pts[i], width));
  return unite(parts);
}

Shape polygon(std::vector<Vec> v) {
  return [v](Vec p) {
    // d tracks the squared distance to the nearest edge. s flips at each edge that a ray from p
    // crosses, so an odd count leaves p inside and the result negative.
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      Vec e = v[j] - v[i], w = p - v[i];
      Vec b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
      d = std::min(d, dot(b, b));
      bool c0 = p.y >= v[i].y, c1 = p.y < v[j].y, c2 = e.x * w.y > e.y * w.x;
      if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

Shape arc(Vec c, float r, float a0, float a1, float width) {
  std::vector<Vec> pts;
  // 64 straight segments approximate the arc, and their round joins hide the corners.
  const int n = 64;
  for (int i = 0; i <= n; ++i) {
    float a = a0 + (a1 - a0) * i / n;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return polyline(pts, width);
}

Shape unite(std::vector<Shape> parts) {
  return [parts](Vec p) {
    // Starting at 1e9 places an empty list far outside everywhere, so it fills no pixel.
    float d = 1e9f;
    for (const Shape& s : parts) d = std::min(d, s(p));
    return d;
  };
}

Shape subtract(Shape a, Shape b) {
  // Keeps points inside a and outside b: negating b swaps its inside and outside before taking the
  // intersection.
  return [=](Vec p) { return std::max(a(p), -b(p)); };
}

Shape intersect(Shape a, Shape b) {
  return [=](Vec p) { return std::max(a(p), b(p)); };
}

Shape outlineOf(Shape s, float width) {
  // A band of the given width centred on the shape's boundary.
  return [=](Vec p) { return std::fabs(s(p)) - width / 2; };
}

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), unit_(static_cast<float>(std::min(width, height))),
      px_(size_t(width) * height * 4, 0.0f) {}

void Canvas::blend(int x, int y, float cov, Rgba c) {
  if (cov <= 0) return;
  float* p = &px_[(size_t(y) * w_ + x) * 4];
  // Straight-alpha "over": the new colour is weighted by a, the old one by its own alpha times 1 -
  // a, and the sum is divided by the combined alpha. Example: over a clear pixel, outA equals a
  // and the colour becomes c unchanged.
  float a = c.a * std::min(cov, 1.0f);
  float outA = a + p[3] * (1 - a);
  // Both alphas are zero, so there is nothing to divide by.
  if (outA <= 0) return;
  p[0] = (c.r * a + p[0] * p[3] * (1 - a)) / outA;
  p[1] = (c.g * a + p[1] * p[3] * (1 - a)) / outA;
  p[2] = (c.b * a + p[2] * p[3] * (1 - a)) / outA;
  p[3] = outA;
}

void Canvas::fill(const Shape& s, Rgba colour) {
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      // The distance is sampled at the pixel centre and converted to pixels. Coverage 0.5 - d
      // gives 0.5 on the edge, 1 from half a pixel inside, and 0 from half a pixel outside.
      float d = s({(x + 0.5f) / unit_, (y + 0.5f) / unit_}) * unit_;
      blend(x, y, std::clamp(0.5f - d, 0.0f, 1.0f), colour);
    }
  }
}

void Canvas::erase(const Shape& s) {
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      float d = s({(x + 0.5f) / unit_, (y + 0.5f) / unit_}) * unit_;
      // Only alpha is scaled down, so a fully covered pixel turns transparent while its colour is
      // kept.
      px_[(size_t(y) * w_ + x) * 4 + 3] *= 1 - std::clamp(0.5f - d, 0.0f, 1.0f);
    }
  }
}

bool Canvas::text(const std::string& utf8, const std::string& fontPath, float height, float cx,
                  float y, Rgba colour) {
  FT_Library lib;
  // The library and the face are created and freed on each call. A failure here draws nothing and
  // returns false.
  if (FT_Init_FreeType(&lib)) return false;
  FT_Face face;
  if (FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
    FT_Done_FreeType(lib);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height * unit_));
  // ASCII only: the icons carry digits and the program's name.
  float width = 0;
  for (char ch : utf8) {
    // The first pass sums the advances, in 1/64 pixel units, to centre the line on cx. Characters
    // that fail to load add nothing here and are skipped in the second pass.
    if (!FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_DEFAULT)) width += face->glyph->advance.x / 64.0f;
  }
  float pen = cx * unit_ - width / 2, base = y * unit_;
  for (char ch : utf8) {
    if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER)) continue;
    FT_GlyphSlot g = face->glyph;
    for (unsigned r = 0; r < g->bitmap.rows; ++r) {
      for (unsigned c = 0; c < g->bitmap.width; ++c) {
        int x = static_cast<int>(std::lround(pen)) + g->bitmap_left + static_cast<int>(c);
        // The bitmap's top row sits bitmap_top pixels above the baseline, and y grows downward.
        int yy = static_cast<int>(std::lround(base)) - g->bitmap_top + static_cast<int>(r);
        if (x < 0 || yy < 0 || x >= w_ || yy >= h_) continue;
        // Each grey level from 0 to 255 becomes a coverage value between 0 and 1.
        blend(x, yy, g->bitmap.buffer[r * g->bitmap.pitch + c] / 255.0f, colour);
      }
    }
    pen += g->advance.x / 64.0f;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return true;
}

bool Canvas::savePng(const std::string& path) const {
  FIBITMAP* bmp = FreeImage_Allocate(w_, h_, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!bmp) return false;
  // Channels are clamped to 0..1 and rounded to 0..255. Colour stays straight, not premultiplied.
  auto byte = [](float v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  for (int y = 0; y < h_; ++y) {
    // FreeImage rows run bottom-up, so buffer row y goes to scan line h_ - 1 - y.
    BYTE* dst = FreeImage_GetScanLine(bmp, h_ - 1 - y);
    for (int x = 0; x < w_; ++x, dst += 4) {
      const float* p = &px_[(size_t(y) * w_ + x) * 4];
      dst[FI_RGBA_RED] = byte(p[0]);
      dst[FI_RGBA_GREEN] = byte(p[1]);
      dst[FI_RGBA_BLUE] = byte(p[2]);
      dst[FI_RGBA_ALPHA] = byte(p[3]);
    }
  }
  bool ok = FreeImage_Save(FIF_PNG, bmp, path.c_str(), PNG_DEFAULT);
  FreeImage_Unload(bmp);
  return ok;
}

}  // namespace icons
