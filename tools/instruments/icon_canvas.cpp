/*
 * Draws icons as a hard-edged coverage mask with size times supersample samples per side. When
 * saving, it averages each supersample block into the alpha of a white pixel. Each shape works out
 * a bounding box in 0..1 coordinates and hands fill a test for whether a sample centre lies
 * inside. fill sets the matching samples, or clears them while erase_ is set, so later shapes
 * overwrite earlier ones.
 */
#include "icon_canvas.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>

namespace sorvane::tools {

IconCanvas::IconCanvas(int size, int supersample)
    : size_(size), ss_(supersample), n_(size * supersample), mask_(static_cast<size_t>(n_ * n_), 0) {}

template <typename Inside>
void IconCanvas::fill(float x0, float y0, float x1, float y1, Inside inside) {
  // The box is widened to whole samples and clamped to the mask. Example: with n_ = 256, x from
  // 0.1 to 0.3 covers columns 25 to 77.
  int i0 = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) * n_)));
  int i1 = std::min(n_ - 1, static_cast<int>(std::ceil(std::max(x0, x1) * n_)));
  int j0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) * n_)));
  int j1 = std::min(n_ - 1, static_cast<int>(std::ceil(std::max(y0, y1) * n_)));
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(n_);
      float y = (static_cast<float>(j) + 0.5f) / static_cast<float>(n_);
      // Samples are only set or cleared, never blended, so drawing order decides what wins where
      // shapes overlap.
      if (inside(x, y)) mask_[static_cast<size_t>(j * n_ + i)] = erase_ ? 0 : 1;
    }
}

void IconCanvas::disc(float cx, float cy, float r) { ellipse(cx, cy, r, r); }

void IconCanvas::ellipse(float cx, float cy, float rx, float ry) {
  fill(cx - rx, cy - ry, cx + rx, cy + ry, [&](float x, float y) {
    // Normalised distance from the centre; points with a value of 1 or less lie inside the
    // ellipse.
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
  });
}

void IconCanvas::ring(float cx, float cy, float r, float width) {
  float outer = r + width / 2, inner = r - width / 2;
  fill(cx - outer, cy - outer, cx + outer, cy + outer, [&](float x, float y) {
    float d = std::hypot(x - cx, y - cy);
    // An annulus between r - width/2 and r + width/2.
    return d <= outer && d >= inner;
  });
}

void IconCanvas::rect(float x0, float y0, float x1, float y1) {
  fill(x0, y0, x1, y1, [&](float x, float y) {
    return x >= std::min(x0, x1) && x <= std::max(x0, x1) && y >= std::min(y0, y1) &&
           y <= std::max(y0, y1);
  });
}

void IconCanvas::line(float x0, float y0, float x1, float y1, float width) {
  float h = width / 2;
  float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  fill(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h,
       [&](float x, float y) {
         // t projects the sample onto the segment, clamped to its ends. A zero-length segment
         // falls back to t = 0 and draws a disc at its start.
         float t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f) : 0;
         return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= h;
       });
}

void IconCanvas::polygon(const std::vector<std::pair<float, float>>& p) {
  // Fewer than three vertices draw nothing.
  if (p.size() < 3) return;
  float x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  for (auto [x, y] : p) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  fill(x0, y0, x1, y1, [&](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      auto [xi, yi] = p[i];
      auto [xj, yj] = p[j];
      // Even-odd rule: each edge crossing the horizontal ray to the right of the sample toggles
      // in.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  });
}

bool IconCanvas::savePng(const std::string& path) const {
  FIBITMAP* bmp = FreeImage_Allocate(size_, size_, 32);
  if (!bmp) return false;
  for (int y = 0; y < size_; ++y) {
    BYTE* row = FreeImage_GetScanLine(bmp, size_ - 1 - y);  // FreeImage rows run bottom-up
    for (int x = 0; x < size_; ++x) {
      int covered = 0;
      for (int j = 0; j < ss_; ++j)
        for (int i = 0; i < ss_; ++i)
          covered += mask_[static_cast<size_t>((y * ss_ + j) * n_ + x * ss_ + i)];
      BYTE* px = row + 4 * x;
      px[FI_RGBA_RED] = px[FI_RGBA_GREEN] = px[FI_RGBA_BLUE] = 255;
      // The fraction of covered samples, scaled to 0..255 in integer arithmetic. Example: ss = 4
      // with 10 of 16 samples set gives 159.
      px[FI_RGBA_ALPHA] = static_cast<BYTE>(covered * 255 / (ss_ * ss_));
    }
  }
  bool ok = FreeImage_Save(FIF_PNG, bmp, path.c_str(), PNG_DEFAULT) != 0;
  FreeImage_Unload(bmp);
  return ok;
}

}  // namespace sorvane::tools
