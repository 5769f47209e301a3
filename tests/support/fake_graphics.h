#pragma once
// Graphics fakes for tests and benchmarks. NullGraphics draws nothing and
// measures text with fixed metrics; RecordingGraphics also records every
// call with the colour, fill mode and line width in force.

#include <string>
#include <vector>

#include "platform/graphics.h"

namespace sorvane {

// Fixed text and image metrics, so tests can work out positions by hand.
struct FakeMetrics {
  float charWidth = 10.0f;  // per byte
  float textHeight = 16.0f;
  float lineHeight = 20.0f;
  ImageHandle image{7, 64, 64};  // what loadImage returns
};

class NullGraphics : public Graphics {
 public:
  explicit NullGraphics(int w = 1600, int h = 900, FakeMetrics m = {}) : metrics(m), w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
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
  ImageHandle loadImage(const std::string&, int) override { return metrics.image; }
  void image(const ImageHandle&, float, float, float, float) override {}
  void text(FontSize, const std::string&, float, float) override {}
  float textWidth(FontSize, const std::string& s) const override {
    return metrics.charWidth * static_cast<float>(s.size());
  }
  float textHeight(FontSize, const std::string&) const override { return metrics.textHeight; }
  float lineHeight(FontSize) const override { return metrics.lineHeight; }

  FakeMetrics metrics;

 private:
  int w_, h_;
};

struct DrawCall {
  std::string op;  // "circle", "line", "rect", "rotatedRect", "polygon", "arrow", "image", "text", "clear"
  Color color;
  bool fill = true;
  float lineWidth = 1.0f;
  float x = 0, y = 0, r = 0, w = 0, h = 0;  // a line's end point is (w, h)
  std::vector<Point> points;
  std::string text;
  FontSize font = FontSize::Small;
};

class RecordingGraphics : public NullGraphics {
 public:
  using NullGraphics::NullGraphics;
  void setColor(Color c) override { color_ = c; }
  void setFill(bool f) override { fill_ = f; }
  void setLineWidth(float w) override { lineWidth = w; }
  void clear(Color c) override { add("clear").color = c; }
  void circle(float cx, float cy, float r) override { add("circle", cx, cy).r = r; }
  void line(float x1, float y1, float x2, float y2) override { add("line", x1, y1, x2, y2); }
  void rect(float x, float y, float w, float h) override { add("rect", x, y, w, h); }
  void rotatedRect(float cx, float cy, float w, float h, float) override { add("rotatedRect", cx, cy, w, h); }
  void polygon(const std::vector<Point>& pts) override { add("polygon").points = pts; }
  void arrow(float x1, float y1, float, float, float) override { add("arrow", x1, y1); }
  void image(const ImageHandle&, float x, float y, float w, float h) override { add("image", x, y, w, h); }
  void text(FontSize font, const std::string& s, float x, float y) override {
    DrawCall& d = add("text", x, y);
    d.text = s;
    d.font = font;
  }

  std::vector<DrawCall> of(const std::string& op) const {
    std::vector<DrawCall> out;
    for (const DrawCall& d : calls)
      if (d.op == op) out.push_back(d);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const DrawCall& d : of("text")) out.push_back(d.text);
    return out;
  }

  std::vector<DrawCall> calls;
  float lineWidth = 1.0f;

 private:
  DrawCall& add(const char* op, float x = 0, float y = 0, float w = 0, float h = 0) {
    DrawCall d;
    d.op = op;
    d.color = color_;
    d.fill = fill_;
    d.lineWidth = lineWidth;
    d.x = x, d.y = y, d.w = w, d.h = h;
    calls.push_back(std::move(d));
    return calls.back();
  }
  Color color_;
  bool fill_ = true;
};

}  // namespace sorvane
