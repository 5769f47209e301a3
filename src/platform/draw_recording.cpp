/*
 * Serialises each drawing call into one byte vector as a one-byte Op tag followed by its
 * arguments' raw bytes, so two recordings compare by plain byte equality. Replay reads the same
 * layout back in order and calls the matching Graphics method, so each call's recording method and
 * its replay case must agree field by field.
 */
#include "platform/draw_recording.h"

#include <cassert>
#include <cstring>

namespace sorvane {

// The tag before each call's arguments; replay switches on it, so a new call needs a tag, a
// recording method and a replay case.
enum class DrawRecording::Op : uint8_t {
  Context, SetColor, SetFill, SetLineWidth, SetCircleResolution, Clear,
  Circle, Line, Rect, RotatedRect, Polygon, Arrow, Image, Text,
};

namespace {

// Reads back what `put` wrote; the bytes come from this file only.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  bool done() const { return p_ >= end_; }
  template <typename T>
  T get() {
    T v;
    assert(p_ + sizeof v <= end_);
    // memcpy rather than a cast, since values sit at any byte offset: after a one-byte tag no
    // float is aligned.
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return v;
  }
  float f() { return get<float>(); }
  const uint8_t* take(size_t n) {
    assert(p_ + n <= end_);
    const uint8_t* at = p_;
    p_ += n;
    return at;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

// Appends n raw bytes; every writer goes through here, so bytes_ holds exactly the sequence that
// replay reads back.
void DrawRecording::put(const void* data, size_t n) {
  const auto* b = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), b, b + n);
}

// Tag, then each float in order: line(1, 2, 3, 4) writes Op::Line and four floats, 1 + 4 *
// sizeof(float) bytes.
void DrawRecording::putFloats(Op op, std::initializer_list<float> values) {
  put(op);
  for (float v : values) put(v);
}

// The length goes first so that replay can skip the blob: it counts for equality but draws
// nothing.
void DrawRecording::context(const void* data, size_t n) {
  put(Op::Context);
  put(static_cast<uint32_t>(n));
  put(data, n);
}

void DrawRecording::setColor(Color c) {
  put(Op::SetColor);
  put(c);
}

// Stored as a uint8_t of 0 or 1; replay treats any non-zero byte as true.
void DrawRecording::setFill(bool filled) {
  put(Op::SetFill);
  put(static_cast<uint8_t>(filled));
}

void DrawRecording::setLineWidth(float w) { putFloats(Op::SetLineWidth, {w}); }

void DrawRecording::setCircleResolution(int segments) {
  put(Op::SetCircleResolution);
  put(static_cast<int32_t>(segments));
}

void DrawRecording::clear(Color background) {
  put(Op::Clear);
  put(background);
}

void DrawRecording::circle(float cx, float cy, float radius) { putFloats(Op::Circle, {cx, cy, radius}); }

void DrawRecording::line(float x1, float y1, float x2, float y2) { putFloats(Op::Line, {x1, y1, x2, y2}); }

void DrawRecording::rect(float x, float y, float w, float h) { putFloats(Op::Rect, {x, y, w, h}); }

void DrawRecording::rotatedRect(float cx, float cy, float w, float h, float radians) {
  putFloats(Op::RotatedRect, {cx, cy, w, h, radians});
}

// Count, then all points' bytes in one block; an empty polygon writes only the tag and a zero
// count.
void DrawRecording::polygon(const std::vector<Point>& points) {
  put(Op::Polygon);
  put(static_cast<uint32_t>(points.size()));
  put(points.data(), points.size() * sizeof(Point));
}

void DrawRecording::arrow(float x1, float y1, float x2, float y2, float headSize) {
  putFloats(Op::Arrow, {x1, y1, x2, y2, headSize});
}

void DrawRecording::image(const ImageHandle& img, float x, float y, float w, float h) {
  put(Op::Image);
  put(img);
  for (float v : {x, y, w, h}) put(v);
}

void DrawRecording::text(FontSize font, const std::string& utf8, float x, float y) {
  put(Op::Text);
  put(font);
  put(static_cast<uint32_t>(utf8.size()));
  put(utf8.data(), utf8.size());
  put(x);
  put(y);
}

// Walks the bytes tag by tag to the end, reusing one point vector and one string for every polygon
// and text call.
void DrawRecording::replay(Graphics& g) const {
  Reader r(bytes_);
  std::vector<Point> points;
  std::string text;
  while (!r.done()) {
    switch (r.get<Op>()) {
      case Op::Context: r.take(r.get<uint32_t>()); break;
      case Op::SetColor: g.setColor(r.get<Color>()); break;
      case Op::SetFill: g.setFill(r.get<uint8_t>() != 0); break;
      case Op::SetLineWidth: g.setLineWidth(r.f()); break;
      case Op::SetCircleResolution: g.setCircleResolution(r.get<int32_t>()); break;
      case Op::Clear: g.clear(r.get<Color>()); break;
      case Op::Circle: {
        const float cx = r.f(), cy = r.f(), radius = r.f();
        g.circle(cx, cy, radius);
        break;
      }
      case Op::Line: {
        const float x1 = r.f(), y1 = r.f(), x2 = r.f(), y2 = r.f();
        g.line(x1, y1, x2, y2);
        break;
      }
      case Op::Rect: {
        const float x = r.f(), y = r.f(), w = r.f(), h = r.f();
        g.rect(x, y, w, h);
        break;
      }
      case Op::RotatedRect: {
        const float cx = r.f(), cy = r.f(), w = r.f(), h = r.f(), a = r.f();
        g.rotatedRect(cx, cy, w, h, a);
        break;
      }
      case Op::Polygon: {
        const uint32_t n = r.get<uint32_t>();
        points.resize(n);
        const uint8_t* at = r.take(n * sizeof(Point));
        // Copies only for a non-empty list, since an empty vector's data() may be null.
        if (n > 0) std::memcpy(points.data(), at, n * sizeof(Point));
        g.polygon(points);
        break;
      }
      case Op::Arrow: {
        const float x1 = r.f(), y1 = r.f(), x2 = r.f(), y2 = r.f(), head = r.f();
        g.arrow(x1, y1, x2, y2, head);
        break;
      }
      case Op::Image: {
        const ImageHandle img = r.get<ImageHandle>();
        const float x = r.f(), y = r.f(), w = r.f(), h = r.f();
        g.image(img, x, y, w, h);
        break;
      }
      case Op::Text: {
        const FontSize font = r.get<FontSize>();
        const uint32_t n = r.get<uint32_t>();
        text.assign(reinterpret_cast<const char*>(r.take(n)), n);
        const float x = r.f(), y = r.f();
        g.text(font, text, x, y);
        break;
      }
    }
  }
}

}  // namespace sorvane
