/*
 * Implements Graphics without drawing anything: each draw call is appended to calls as a DrawCall
 * stamped with the colour and fill set by the latest setColor and setFill. The size is fixed at
 * construction. Text metrics are fixed at 10 wide per character, 12 high and 16 per line, and
 * loadImage hands back a 100x50 handle, so positions computed from them are predictable in tests.
 * of and texts filter the recorded calls by op.
 */
#pragma once
// A Graphics that records every call with the colour and fill mode in force.

#include <string>
#include <vector>

#include "platform/graphics.h"

namespace sorvane {

struct DrawCall {
  std::string op;  // "circle", "polygon", "text", "image", "rect", "clear", "line"
  Color color;
  bool fill = true;
  float x = 0, y = 0, r = 0, w = 0, h = 0;
  std::vector<Point> points;
  std::string text;
  FontSize font = FontSize::Small;
};

class RecordingGraphics : public Graphics {
 public:
  RecordingGraphics(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  void setColor(Color c) override { color_ = c; }
  void setFill(bool f) override { fill_ = f; }
  // Line width is kept only as the latest value, not per call.
  void setLineWidth(float w) override { lineWidth = w; }
  void setCircleResolution(int) override {}
  void clear(Color c) override { add("clear").color = c; }
  void circle(float cx, float cy, float r) override {
    DrawCall& d = add("circle");
    d.x = cx, d.y = cy, d.r = r;
  }
  // line, arrow and rotatedRect record only their first point, or their centre and size; the
  // remaining arguments are dropped.
  void line(float x1, float y1, float, float) override {
    DrawCall& d = add("line");
    d.x = x1, d.y = y1;
  }
  void rect(float x, float y, float w, float h) override {
    DrawCall& d = add("rect");
    d.x = x, d.y = y, d.w = w, d.h = h;
  }
  void rotatedRect(float cx, float cy, float w, float h, float) override {
    DrawCall& d = add("rotatedRect");
    d.x = cx, d.y = cy, d.w = w, d.h = h;
  }
  void polygon(const std::vector<Point>& pts) override { add("polygon").points = pts; }
  void arrow(float x1, float y1, float, float, float) override {
    DrawCall& d = add("arrow");
    d.x = x1, d.y = y1;
  }
  // Every load returns the same handle, whatever the path.
  ImageHandle loadImage(const std::string&, int) override { return ImageHandle{1, 100, 50}; }
  void image(const ImageHandle&, float x, float y, float w, float h) override {
    DrawCall& d = add("image");
    d.x = x, d.y = y, d.w = w, d.h = h;
  }
  void text(FontSize font, const std::string& s, float x, float y) override {
    DrawCall& d = add("text");
    d.text = s, d.x = x, d.y = y, d.font = font;
  }
  float textWidth(FontSize, const std::string& s) const override { return 10.0f * static_cast<float>(s.size()); }
  float textHeight(FontSize, const std::string&) const override { return 12.0f; }
  float lineHeight(FontSize) const override { return 16.0f; }

  std::vector<DrawCall> of(const std::string& op) const {
    std::vector<DrawCall> out;
    for (const DrawCall& d : calls)
      if (d.op == op) out.push_back(d);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const DrawCall& d : calls)
      if (d.op == "text") out.push_back(d.text);
    return out;
  }

  std::vector<DrawCall> calls;
  float lineWidth = 1;

 private:
  // The returned reference points into calls and is valid only until the next add, so each caller
  // fills it in at once.
  DrawCall& add(const char* op) {
    DrawCall d;
    d.op = op;
    d.color = color_;
    d.fill = fill_;
    calls.push_back(d);
    return calls.back();
  }
  int w_, h_;
  Color color_;
  bool fill_ = true;
};

}  // namespace sorvane
