#include "platform/gui/gl_graphics.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/app_state.h"
#include "platform/shape_geometry.h"

namespace sorvane {
namespace {

constexpr float kTwoPi = 6.28318530718f;

}  // namespace

GlGraphics::GlGraphics() {
  for (auto& f : fonts_) f = std::make_unique<Font>();
}

GlGraphics::~GlGraphics() {
  if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
}

void GlGraphics::beginFrame(int w, int h) {
  fills_.endFrame();
  recording_ = false;
  drawnThisFrame_ = false;
  cleared_ = false;
  width_ = w;
  height_ = h;
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  setColor(color_);
  glLineWidth_ = 0;  // unknown: set on the first line
}

bool GlGraphics::loadFonts(const std::string& ttfPath, int windowHeight, std::string* error) {
  std::array<std::unique_ptr<Font>, 4> fresh;
  for (int i = 0; i < 4; ++i) {
    fresh[i] = std::make_unique<Font>();
    if (!fresh[i]->load(ttfPath, fontPixelSize(static_cast<FontSize>(i), windowHeight), error)) {
      return false;
    }
  }
  fonts_ = std::move(fresh);
  ++fontGeneration_;
  return true;
}

void GlGraphics::beginCachedLayer() {
  if (recording_) return;  // a layer inside a layer is part of it
  layer_.reset();
  if (drawnThisFrame_) {
    // The kept pixels would replace what is under the layer: draw directly.
    layerResult_ = LayerResult::Drawn;
    return;
  }
  recording_ = true;
  layerStateSet_ = 0;
  // What the pixels depend on besides the calls: the frame's size, the
  // fonts and the clear colour under the layer; state the layer uses before
  // setting it is added where it is used.
  const int32_t context[] = {width_, height_, fontGeneration_};
  layer_.context(context, sizeof context);
  if (cleared_) layer_.clear(clearColour_);
}

// Records the state a call of the layer depends on that the layer has not
// set itself: it comes from earlier drawing, which may differ from frame to
// frame, and the replay must start the call from it.
void GlGraphics::recordUsedState(bool fill, bool lineWidth, bool circleResolution) {
  const auto unset = [this](unsigned bit) {
    const bool was = !(layerStateSet_ & bit);
    layerStateSet_ |= bit;
    return was;
  };
  if (unset(kColourSet)) layer_.setColor(color_);
  if (fill && unset(kFillSet)) layer_.setFill(filled_);
  if (lineWidth && unset(kLineWidthSet)) layer_.setLineWidth(lineWidth_);
  if (circleResolution && unset(kResolutionSet)) layer_.setCircleResolution(circleResolution_);
}

void GlGraphics::endCachedLayer() {
  if (!recording_) return;
  recording_ = false;
  drawn();
  if (keptValid_ && layer_ == keptLayer_) {
    layerCache_.show(width_, height_);
    glColor4ub(color_.r, color_.g, color_.b, color_.a);  // as the calls would have left it
    layerResult_ = LayerResult::Reused;
    return;
  }
  layer_.replay(*this);
  keptValid_ = layerCache_.store(width_, height_);
  if (keptValid_) keptLayer_.swap(layer_);
  layerResult_ = keptValid_ ? LayerResult::Stored : LayerResult::Drawn;
}

void GlGraphics::setColor(Color c) {
  color_ = c;
  if (recording_) {
    layerStateSet_ |= kColourSet;
    return layer_.setColor(c);
  }
  glColor4ub(c.r, c.g, c.b, c.a);
}

void GlGraphics::setFill(bool filled) {
  filled_ = filled;
  if (recording_) {
    layerStateSet_ |= kFillSet;
    layer_.setFill(filled);
  }
}

void GlGraphics::setLineWidth(float w) {
  lineWidth_ = std::max(0.1f, w);
  if (recording_) {
    layerStateSet_ |= kLineWidthSet;
    layer_.setLineWidth(w);
  }
}

// GL's line width matters only to thin lines (wide ones are triangles); it is
// set when it changes, since every state change ends a batch of vertices.
void GlGraphics::useGlLineWidth(float w) {
  if (w == glLineWidth_) return;
  glLineWidth_ = w;
  glLineWidth(w);
}

void GlGraphics::setCircleResolution(int segments) {
  circleResolution_ = std::max(3, segments);
  if (recording_) {
    layerStateSet_ |= kResolutionSet;
    layer_.setCircleResolution(segments);
  }
}

void GlGraphics::clear(Color bg) {
  if (recording_) return layer_.clear(bg);
  if (!drawnThisFrame_) {
    cleared_ = true;
    clearColour_ = bg;
  }
  glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, bg.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Immediate mode on purpose: Mesa gathers consecutive glBegin/glEnd runs into
// one draw, while every client-side vertex array is a draw and an upload of
// its own, which cost more than the drawing on a software rasteriser.
void GlGraphics::drawVertices(unsigned mode, const std::vector<Point>& pts) {
  if (pts.empty()) return;
  glBegin(mode);
  for (const Point& p : pts) glVertex2f(p.x, p.y);
  glEnd();
}

// The window has no multisampling (on a software rasteriser it costs several
// times the drawing itself): an opaque shape gets its anti-aliased edge from
// a smooth one-pixel line along its outline. Translucent shapes keep a hard
// edge, since the line would blend twice over their rim.
void GlGraphics::smoothEdge(const std::vector<Point>& loop) {
  if (color_.a != 255 || loop.size() < 3) return;
  useGlLineWidth(1.0f);
  drawVertices(GL_LINE_LOOP, loop);
}

void GlGraphics::fillConvex(const std::vector<Point>& pts) {
  drawVertices(GL_TRIANGLE_FAN, pts);
  smoothEdge(pts);
}

// Any simple or self-intersecting outline, filled by the even-odd rule.
void GlGraphics::fillAny(const std::vector<Point>& pts) {
  const FillCache::Fill& f = fills_.fill(pts);
  drawVertices(GL_TRIANGLES, f.triangles);
  smoothEdge(f.edge);
}

void GlGraphics::outline(const std::vector<Point>& pts) {
  if (lineWidth_ <= 1.5f) {
    useGlLineWidth(lineWidth_);
    drawVertices(GL_LINE_LOOP, pts);
    return;
  }
  // Wide outlines as a mitred band of triangles: wide GL lines are capped by
  // drivers and leave holes at the joints, which speckles every button ring.
  const size_t n = pts.size();
  auto normal = [](Point a, Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    return len > 0 ? Point{-dy / len, dx / len} : Point{0, 0};
  };
  const float half = lineWidth_ / 2;
  band_.resize(2 * (n + 1));
  outerEdge_.resize(n);
  innerEdge_.resize(n);
  for (size_t i = 0; i <= n; ++i) {
    const Point p = pts[i % n];
    const Point n1 = normal(pts[(i + n - 1) % n], p), n2 = normal(p, pts[(i + 1) % n]);
    // Miter of length half / cos(turn / 2), bounded at hairpin turns.
    const float k = half / std::max(1.0f + n1.x * n2.x + n1.y * n2.y, 0.125f);
    const float mx = (n1.x + n2.x) * k, my = (n1.y + n2.y) * k;
    band_[2 * i] = {p.x + mx, p.y + my};
    band_[2 * i + 1] = {p.x - mx, p.y - my};
    if (i < n) outerEdge_[i] = band_[2 * i], innerEdge_[i] = band_[2 * i + 1];
  }
  drawVertices(GL_TRIANGLE_STRIP, band_);
  smoothEdge(outerEdge_);
  smoothEdge(innerEdge_);
}

void GlGraphics::shape(const std::vector<Point>& pts, bool convex) {
  if (pts.size() < 2) return;
  if (!filled_) {
    outline(pts);
  } else if (pts.size() >= 3) {
    convex ? fillConvex(pts) : fillAny(pts);
  }
}

void GlGraphics::circle(float cx, float cy, float radius) {
  if (recording_) {
    recordUsedState(true, !filled_, true);
    return layer_.circle(cx, cy, radius);
  }
  drawn();
  if (unitCircle_.size() != static_cast<size_t>(circleResolution_)) {
    unitCircle_.resize(circleResolution_);
    for (int i = 0; i < circleResolution_; ++i) {
      const float a = kTwoPi * i / circleResolution_;
      unitCircle_[i] = {std::cos(a), std::sin(a)};
    }
  }
  circlePoints_.resize(unitCircle_.size());
  for (size_t i = 0; i < unitCircle_.size(); ++i) {
    circlePoints_[i] = {cx + radius * unitCircle_[i].x, cy + radius * unitCircle_[i].y};
  }
  shape(circlePoints_, true);
}

void GlGraphics::line(float x1, float y1, float x2, float y2) {
  if (recording_) {
    recordUsedState(false, true, false);
    return layer_.line(x1, y1, x2, y2);
  }
  drawn();
  float dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
  if (lineWidth_ <= 1.5f || len == 0) {
    useGlLineWidth(lineWidth_);
    drawVertices(GL_LINES, {{x1, y1}, {x2, y2}});
    return;
  }
  // Wide lines as quads: GL line widths are capped and drawn unevenly.
  float nx = -dy / len * lineWidth_ / 2, ny = dx / len * lineWidth_ / 2;
  fillConvex({{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}});
}

void GlGraphics::rect(float x, float y, float w, float h) {
  if (recording_) {
    recordUsedState(true, !filled_, false);
    return layer_.rect(x, y, w, h);
  }
  drawn();
  const std::vector<Point> pts{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  if (filled_) {
    drawVertices(GL_TRIANGLE_FAN, pts);  // axis-aligned: no edge to smooth
  } else {
    outline(pts);
  }
}

void GlGraphics::rotatedRect(float cx, float cy, float w, float h, float radians) {
  if (recording_) {
    recordUsedState(true, !filled_, false);
    return layer_.rotatedRect(cx, cy, w, h, radians);
  }
  drawn();
  const std::array<Point, 4> corners = rotatedRectCorners(cx, cy, w, h, radians);
  shape({corners.begin(), corners.end()}, true);
}

void GlGraphics::polygon(const std::vector<Point>& points) {
  if (recording_) {
    recordUsedState(true, !filled_, false);
    return layer_.polygon(points);
  }
  drawn();
  shape(points, false);
}

void GlGraphics::arrow(float x1, float y1, float x2, float y2, float headSize) {
  if (recording_) {
    recordUsedState(false, true, false);
    return layer_.arrow(x1, y1, x2, y2, headSize);
  }
  drawn();
  const ArrowGeometry a = arrowGeometry(x1, y1, x2, y2, headSize);
  if (!a.drawn) return;
  if (a.shaftFrom.x != a.shaftTo.x || a.shaftFrom.y != a.shaftTo.y)
    line(a.shaftFrom.x, a.shaftFrom.y, a.shaftTo.x, a.shaftTo.y);
  if (a.hasHead) fillConvex({a.head.begin(), a.head.end()});
}

ImageHandle GlGraphics::addImage(const Image& img) {
  ImageHandle h;
  if (img.empty()) return h;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               img.rgba().data());
  textures_.push_back(tex);
  h.id = static_cast<int>(textures_.size()) - 1;
  h.width = img.width();
  h.height = img.height();
  return h;
}

ImageHandle GlGraphics::loadImage(const std::string& path, int targetHeight) {
  Image img;
  std::string error;
  if (!img.load(path, &error)) {
    std::printf("Image: %s\n", error.c_str());  // the caller draws its label instead
    return {};
  }
  if (targetHeight > 0) img.resizeToHeight(targetHeight);
  return addImage(img);
}

void GlGraphics::image(const ImageHandle& img, float x, float y, float w, float h) {
  if (recording_) {
    recordUsedState(false, false, false);
    return layer_.image(img, x, y, w, h);
  }
  drawn();
  if (!img.loaded() || img.id >= static_cast<int>(textures_.size())) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textures_[img.id]);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);  // tint with the colour
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex2f(x, y);
  glTexCoord2f(1, 0); glVertex2f(x + w, y);
  glTexCoord2f(1, 1); glVertex2f(x + w, y + h);
  glTexCoord2f(0, 1); glVertex2f(x, y + h);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void GlGraphics::text(FontSize font, const std::string& utf8, float x, float y) {
  if (recording_) {
    recordUsedState(false, false, false);
    return layer_.text(font, utf8, x, y);
  }
  drawn();
  fonts_[static_cast<int>(font)]->draw(utf8, x, y);
}

float GlGraphics::textWidth(FontSize font, const std::string& utf8) const {
  return fonts_[static_cast<int>(font)]->textWidth(utf8);
}

float GlGraphics::textHeight(FontSize font, const std::string& utf8) const {
  return fonts_[static_cast<int>(font)]->textHeight(utf8);
}

float GlGraphics::lineHeight(FontSize font) const {
  return fonts_[static_cast<int>(font)]->lineHeight();
}

Image GlGraphics::readFrame() const {
  Image img(width_, height_);
  if (img.empty()) return img;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba().data());
  img.flipVertically();
  for (size_t i = 3; i < img.rgba().size(); i += 4) img.rgba()[i] = 255;  // a frame is opaque
  return img;
}

}  // namespace sorvane
