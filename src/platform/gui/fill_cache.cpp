/*
 * Turns polygon outlines into triangle lists and keeps them across frames. fill() hashes an
 * outline, confirms an exact byte match with the stored copy, and otherwise simplifies it and runs
 * it through the single GLU tessellator made in the constructor. The tessellation callbacks write
 * into a TessOutput passed as GLU's polygon data. endFrame ages the entries, so it must run once
 * per frame for unused outlines to be dropped.
 */
#include "platform/gui/fill_cache.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>

namespace sorvane {
namespace {

// A frame draws a few hundred shapes at most; a runaway caller must not grow
// the cache without bound.
constexpr size_t kMaxEntries = 4096;

// What the callbacks of one tessellation write to.
struct TessOutput {
  std::vector<Point>* triangles = nullptr;
  std::deque<std::array<GLdouble, 3>> extra;  // vertices GLU makes at crossings
  // Set by the error callback; tessellate then discards every triangle.
  bool failed = false;
};

TessOutput& asOutput(void* data) { return *static_cast<TessOutput*>(data); }

void GLAPIENTRY onVertex(void* vertex, void* data) {
  const GLdouble* v = static_cast<const GLdouble*>(vertex);
  // Because an edge-flag callback is registered, each run of three vertices is one triangle.
  asOutput(data).triangles->push_back({static_cast<float>(v[0]), static_cast<float>(v[1])});
}

void GLAPIENTRY onCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  TessOutput& o = asOutput(data);
  // A deque keeps earlier elements in place as it grows, so pointers already handed to GLU stay
  // valid.
  o.extra.push_back({coords[0], coords[1], coords[2]});
  *out = o.extra.back().data();
}

// With an edge-flag callback GLU emits separate triangles only (no fans or strips).
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY onError(GLenum, void* data) { asOutput(data).failed = true; }

using Callback = void(GLAPIENTRY*)();

uint64_t hashOutline(const std::vector<Point>& pts) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the coordinates' bytes
  const auto* bytes = reinterpret_cast<const unsigned char*>(pts.data());
  for (size_t i = 0; i < pts.size() * sizeof(Point); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h ^ pts.size();
}

// Douglas-Peucker on the open chain pts[first..last]: marks the points that
// stay further than `tolerance` from the simplified line.
void keepFarPoints(const std::vector<Point>& pts, size_t first, size_t last, float tolerance,
                   std::vector<bool>& keep) {
  // A chain with no interior point has nothing to drop.
  if (last <= first + 1) return;
  const Point a = pts[first], b = pts[last];
  const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  float worst = -1;
  size_t at = first;
  for (size_t i = first + 1; i < last; ++i) {
    // This is the perpendicular distance from the cross product divided by the chord length. When
    // both ends coincide, as on the chain closing back to the start, it falls back to the plain
    // distance from the start.
    const float d = len > 0 ? std::fabs((pts[i].x - a.x) * dy - (pts[i].y - a.y) * dx) / len
                            : std::hypot(pts[i].x - a.x, pts[i].y - a.y);
    if (d > worst) worst = d, at = i;
  }
  // If even the furthest point is within tolerance, every interior point of this chain is dropped.
  if (worst <= tolerance) return;
  keep[at] = true;
  keepFarPoints(pts, first, at, tolerance, keep);
  keepFarPoints(pts, at, last, tolerance, keep);
}

// The closed outline split at its first point and the point furthest from it.
std::vector<Point> simplify(const std::vector<Point>& pts, float tolerance) {
  // Four or fewer points are returned unchanged.
  if (pts.size() <= 4) return pts;
  size_t far = 0;
  float farthest = -1;
  for (size_t i = 1; i < pts.size(); ++i) {
    const float d = std::hypot(pts[i].x - pts[0].x, pts[i].y - pts[0].y);
    if (d > farthest) farthest = d, far = i;
  }
  std::vector<Point> closed(pts);
  // The appended copy of the first point lets the second chain end where the outline starts. Its
  // keep flag is never read, because the output loop stops at pts.size().
  closed.push_back(pts[0]);
  std::vector<bool> keep(closed.size(), false);
  keep[0] = keep[far] = true;
  keepFarPoints(closed, 0, far, tolerance, keep);
  keepFarPoints(closed, far, closed.size() - 1, tolerance, keep);
  std::vector<Point> out;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (keep[i]) out.push_back(pts[i]);
  }
  // When only the two anchors survive, the original outline is kept so there is still a polygon.
  return out.size() >= 3 ? out : pts;
}

bool sameOutline(const std::vector<Point>& a, const std::vector<Point>& b) {
  // The byte comparison catches hash collisions; a colliding outline simply overwrites the entry.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Point)) == 0;
}

}  // namespace

FillCache::FillCache() {
  GLUtesselator* t = gluNewTess();
  // Without a tessellator, tess_ stays null and every fill has no triangles.
  if (!t) return;
  gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(onVertex));
  gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(onCombine));
  gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(onEdgeFlag));
  gluTessCallback(t, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(onError));
  // The odd winding rule is the even-odd rule. A fixed +z normal spares GLU from computing one.
  gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(t, 0, 0, 1);
  tess_ = t;
}

FillCache::~FillCache() {
  if (tess_) gluDeleteTess(static_cast<GLUtesselator*>(tess_));
}

void FillCache::tessellate(const std::vector<Point>& outline, std::vector<Point>& out) {
  out.clear();
  if (!tess_ || outline.size() < 3) return;
  // GLU holds pointers to these coordinates until gluTessEndPolygon, so they must live through the
  // whole polygon.
  std::vector<std::array<GLdouble, 3>> coords(outline.size());
  for (size_t i = 0; i < outline.size(); ++i) coords[i] = {outline[i].x, outline[i].y, 0.0};
  TessOutput o;
  o.triangles = &out;
  GLUtesselator* t = static_cast<GLUtesselator*>(tess_);
  gluTessBeginPolygon(t, &o);
  gluTessBeginContour(t);
  for (auto& c : coords) gluTessVertex(t, c.data(), c.data());
  gluTessEndContour(t);
  gluTessEndPolygon(t);
  // Partial output after an error, or a count that is not a multiple of three, is discarded.
  if (o.failed || out.size() % 3 != 0) out.clear();
}

const FillCache::Fill& FillCache::fill(const std::vector<Point>& outline) {
  // Clearing everything at the cap keeps memory bounded; the next frames rebuild what they draw.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  Entry& e = entries_[hashOutline(outline)];
  // lastUsed 0 marks an entry that operator[] has just created.
  if (e.lastUsed == 0 || !sameOutline(e.outline, outline)) {
    e.outline = outline;
    e.fill.edge = simplify(outline, kTolerance);
    tessellate(e.fill.edge, e.fill.triangles);
  }
  // Example: a fill during frame_ 5 stores 6. The endFrame at 5 and the one at 6 keep it, and the
  // one at 7 erases it, unless it is drawn again.
  e.lastUsed = frame_ + 1;  // never 0 for a filled entry
  return e.fill;
}

void FillCache::endFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    it = it->second.lastUsed < frame_ ? entries_.erase(it) : std::next(it);
  }
  ++frame_;
}

}  // namespace sorvane
