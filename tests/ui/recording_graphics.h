/*
 * Stands in for Graphics in UI tests. Each draw call appends a DrawOp to the public ops list
 * through push, stamped with the colour, fill flag and line width last set by the setters, so a
 * test draws a widget and then queries ops, of or texts. The setters only store state and record
 * nothing. clear and the circle resolution are ignored, and text metrics are fixed numbers so
 * layout results can be predicted.
 */
#pragma once
// A Graphics that records every shape and text with the state it was drawn in.
// Text metrics are simple: 10 px per byte, line height 20 px.

#include <string>
#include <vector>

#include "platform/graphics.h"

namespace sorvane {

// One recorded call. What x, y, r, w and h mean depends on kind: for a line, w and h hold the end
// point; for rect and image they hold the size.
struct DrawOp {
  std::string kind;  // "circle", "line", "image", "text", ...
  sorvane::Color color;
  bool fill = true;
  float lineWidth = 1.0f;
  float x = 0, y = 0, r = 0, w = 0, h = 0;
  std::string text;
};

class RecordingGraphics : public Graphics {
 public:
  RecordingGraphics(int w = 1600, int h = 900) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  void setColor(Color c) override { color_ = c; }
  void setFill(bool f) override { fill_ = f; }
  void setLineWidth(float w) override { lineWidth_ = w; }
  void setCircleResolution(int) override {}
  void clear(Color) override {}
  void circle(float cx, float cy, float r) override { push("circle", cx, cy, r); }
  void line(float x1, float y1, float x2, float y2) override {
    // The returned reference points into ops and is valid only until the next push, because
    // push_back may reallocate.
    DrawOp& op = push("line", x1, y1, 0);
    op.w = x2;
    op.h = y2;
  }
  void rect(float x, float y, float w, float h) override {
    DrawOp& op = push("rect", x, y, 0);
    op.w = w;
    op.h = h;
  }
  // Only the centre is kept; the size and angle are dropped, and polygon and arrow likewise record
  // only a kind and at most a start point.
  void rotatedRect(float cx, float cy, float, float, float) override { push("rotatedRect", cx, cy, 0); }
  void polygon(const std::vector<Point>&) override { push("polygon", 0, 0, 0); }
  void arrow(float x1, float y1, float, float, float) override { push("arrow", x1, y1, 0); }
  // Every path and size gets the same handle.
  ImageHandle loadImage(const std::string&, int) override { return ImageHandle{7, 64, 64}; }
  void image(const ImageHandle&, float x, float y, float w, float h) override {
    DrawOp& op = push("image", x, y, 0);
    op.w = w;
    op.h = h;
  }
  void text(FontSize, const std::string& s, float x, float y) override { push("text", x, y, 0).text = s; }
  // Width grows with byte count, not with glyphs. Example: "Play" measures 40 px.
  float textWidth(FontSize, const std::string& s) const override { return 10.0f * static_cast<float>(s.size()); }
  float textHeight(FontSize, const std::string&) const override { return 16.0f; }
  float lineHeight(FontSize) const override { return 20.0f; }

  std::vector<DrawOp> ops;

  // Returns copies in drawing order, so later ops of the same kind come later in the result.
  std::vector<DrawOp> of(const std::string& kind) const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
      if (op.kind == kind) out.push_back(op);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const DrawOp& op : of("text")) out.push_back(op.text);
    return out;
  }

 private:
  DrawOp& push(const char* kind, float x, float y, float r) {
    DrawOp op;
    op.kind = kind;
    op.color = color_;
    op.fill = fill_;
    op.lineWidth = lineWidth_;
    op.x = x;
    op.y = y;
    op.r = r;
    ops.push_back(op);
    return ops.back();
  }
  int w_, h_;
  Color color_;
  bool fill_ = true;
  float lineWidth_ = 1.0f;
};

}  // namespace sorvane
