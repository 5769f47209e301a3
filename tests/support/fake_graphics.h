#pragma once
// The Graphics fake for tests and benchmarks: RecordingGraphics measures
// text with fixed metrics (HeadlessGraphics's FixedMetrics) and records
// every call with the colour, fill mode and line width in force.

#include <string>
#include <vector>

#include "platform/headless_graphics.h"

namespace sorvane {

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

class RecordingGraphics : public HeadlessGraphics {
 public:
  explicit RecordingGraphics(int w = 1600, int h = 900, FixedMetrics m = {}) : HeadlessGraphics(w, h, m) {}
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
