#pragma once
// Triangles of filled outlines, tessellated on the CPU by GLU with the
// even-odd rule (so concave and self-intersecting outlines fill as they
// would through a stencil) and kept while the same outline is drawn frame
// after frame: the keyboard's ring sectors change only with the layout, the
// window size or the active key. A software rasteriser then fills each
// sector once instead of a stencil fan plus its bounding box.
//
// Before tessellating, points that lie within kTolerance pixels of the line
// through their neighbours are dropped (a sector's arcs carry a vertex every
// 0.02 of a key, far finer than a pixel): fewer, wider triangles fill much
// faster on a software rasteriser, and the outline moves by less than a
// fifth of a pixel.
//
// Owned by GlGraphics; main thread only. Needs no GL context.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/graphics.h"

namespace sorvane {

class FillCache {
 public:
  FillCache();
  ~FillCache();
  FillCache(const FillCache&) = delete;
  FillCache& operator=(const FillCache&) = delete;

  static constexpr float kTolerance = 0.15f;  // pixels

  struct Fill {
    std::vector<Point> edge;       // the outline with its redundant points dropped
    std::vector<Point> triangles;  // three points each
  };
  // The fill of `outline`; valid until the next call. No triangles for fewer
  // than three points or an outline GLU refuses.
  const Fill& fill(const std::vector<Point>& outline);
  // Forgets outlines not drawn in this frame or the one before; call once per frame.
  void endFrame();

  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::vector<Point> outline;
    Fill fill;
    uint64_t lastUsed = 0;
  };
  void tessellate(const std::vector<Point>& outline, std::vector<Point>& out);

  void* tess_ = nullptr;  // GLUtesselator
  std::unordered_map<uint64_t, Entry> entries_;
  uint64_t frame_ = 0;
};

}  // namespace sorvane
