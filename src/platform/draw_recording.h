#pragma once
// Drawing calls kept as bytes, to be compared with another frame's and
// replayed later. A Graphics with a layer cache records the layer's calls
// here: when a frame's recording equals the one whose pixels it kept, it
// shows those pixels instead of drawing again, so nothing the calls would
// show can be stale — every argument is part of the comparison.
//
// Measuring (text widths) is not recorded: it draws nothing. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace sorvane {

class DrawRecording {
 public:
  void reset() { bytes_.clear(); }
  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }
  bool operator==(const DrawRecording& o) const { return bytes_ == o.bytes_; }
  bool operator!=(const DrawRecording& o) const { return !(*this == o); }
  void swap(DrawRecording& o) { bytes_.swap(o.bytes_); }

  // Anything else the pixels depend on (window size, font generation...).
  void context(const void* data, size_t n);

  void setColor(Color c);
  void setFill(bool filled);
  void setLineWidth(float w);
  void setCircleResolution(int segments);
  void clear(Color background);
  void circle(float cx, float cy, float radius);
  void line(float x1, float y1, float x2, float y2);
  void rect(float x, float y, float w, float h);
  void rotatedRect(float cx, float cy, float w, float h, float radians);
  void polygon(const std::vector<Point>& points);
  void arrow(float x1, float y1, float x2, float y2, float headSize);
  void image(const ImageHandle& img, float x, float y, float w, float h);
  void text(FontSize font, const std::string& utf8, float x, float y);

  // Makes the recorded calls on `g`, in order.
  void replay(Graphics& g) const;

 private:
  enum class Op : uint8_t;
  void put(const void* data, size_t n);
  template <typename T>
  void put(const T& v) {
    put(&v, sizeof v);
  }
  void putFloats(Op op, std::initializer_list<float> values);

  std::vector<uint8_t> bytes_;
};

}  // namespace sorvane
