#pragma once
// The program's Graphics: OpenGL 2.1 immediate mode in window pixels (origin
// top left, y down). Owns the four fonts and the textures of loaded images.
// Needs the window's context current; main thread only.
//
// Filled polygons are tessellated (even-odd,
// so concave outlines such as ring sectors fill correctly) and the triangles
// kept while the same outline comes back frame after frame. The window has
// no multisampling; opaque shapes get smooth edges from anti-aliased lines.
//
// A cached layer (the keyboard) is recorded instead of drawn; when its
// recording equals the one kept from an earlier frame, the kept pixels are
// copied back instead (LayerCache), else the calls are drawn and kept.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw_recording.h"
#include "platform/graphics.h"
#include "platform/gui/fill_cache.h"
#include "platform/gui/font.h"
#include "platform/gui/layer_cache.h"
#include "platform/image.h"

namespace sorvane {

class GlGraphics final : public Graphics {
 public:
  GlGraphics();
  ~GlGraphics() override;

  // Sets the viewport and projection for a framebuffer of w x h pixels and the
  // default state (blending on). Call at the start of every frame.
  void beginFrame(int w, int h) override;

  // (Re)loads the four fonts from `ttfPath` at the sizes for this window
  // height. Returns false when the font file could not be read (the old fonts
  // are then kept); `error` names the file.
  bool loadFonts(const std::string& ttfPath, int windowHeight, std::string* error = nullptr) override;
  Font& font(FontSize size) { return *fonts_[static_cast<int>(size)]; }

  // Uploads a picture already in memory (e.g. one drawn by the program).
  ImageHandle addImage(const Image& img);
  // Reads the current frame (before the swap) into an image, top row first.
  Image readFrame() const;

  void beginCachedLayer() override;
  void endCachedLayer() override;
  // How the last cached layer was shown: kept pixels, drawn and kept, or drawn only.
  enum class LayerResult { None, Reused, Stored, Drawn };
  LayerResult lastLayerResult() const { return layerResult_; }

  int width() const override { return width_; }
  int height() const override { return height_; }
  void setColor(Color c) override;
  void setFill(bool filled) override;
  void setLineWidth(float w) override;
  void setCircleResolution(int segments) override;
  void clear(Color background) override;

  void circle(float cx, float cy, float radius) override;
  void line(float x1, float y1, float x2, float y2) override;
  void rect(float x, float y, float w, float h) override;
  void rotatedRect(float cx, float cy, float w, float h, float radians) override;
  void polygon(const std::vector<Point>& points) override;
  void arrow(float x1, float y1, float x2, float y2, float headSize) override;

  ImageHandle loadImage(const std::string& path, int targetHeight = 0) override;
  void image(const ImageHandle& img, float x, float y, float w, float h) override;

  void text(FontSize font, const std::string& utf8, float x, float y) override;
  float textWidth(FontSize font, const std::string& utf8) const override;
  float textHeight(FontSize font, const std::string& utf8) const override;
  float lineHeight(FontSize font) const override;

 private:
  void drawn() { drawnThisFrame_ = true; }
  void useGlLineWidth(float w);
  void recordUsedState(bool fill, bool lineWidth, bool circleResolution);
  void drawVertices(unsigned mode, const std::vector<Point>& pts);
  void smoothEdge(const std::vector<Point>& loop);
  void fillConvex(const std::vector<Point>& pts);
  void fillAny(const std::vector<Point>& pts);
  void outline(const std::vector<Point>& pts);
  void shape(const std::vector<Point>& pts, bool convex);

  int width_ = 0, height_ = 0;
  Color color_;
  bool filled_ = true;
  float lineWidth_ = 1.0f;
  float glLineWidth_ = 0;  // what GL has, 0 when unknown
  int circleResolution_ = 60;
  std::array<std::unique_ptr<Font>, 4> fonts_;
  std::vector<unsigned> textures_;
  FillCache fills_;
  int fontGeneration_ = 0;

  // The cached layer: `recording_` while its calls are being recorded.
  LayerCache layerCache_;
  DrawRecording layer_, keptLayer_;  // this frame's calls, and those whose pixels are kept
  bool recording_ = false;
  enum : unsigned { kColourSet = 1, kFillSet = 2, kLineWidthSet = 4, kResolutionSet = 8 };
  unsigned layerStateSet_ = 0;       // state the layer has set since it began
  bool keptValid_ = false;
  bool drawnThisFrame_ = false;      // anything but a clear since beginFrame
  bool cleared_ = false;             // ... and the last clear before anything was drawn
  Color clearColour_;
  LayerResult layerResult_ = LayerResult::None;
  // Scratch kept between calls, so drawing a frame allocates little.
  std::vector<Point> unitCircle_, circlePoints_, band_, outerEdge_, innerEdge_;
};

}  // namespace sorvane
