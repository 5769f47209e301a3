#pragma once
// Pixels of the whole window kept in an offscreen framebuffer, copied from
// and back to the window's back buffer by framebuffer blits. On a software
// rasteriser a same-size blit between buffers of one format is a plain copy
// of rows, far cheaper than drawing the keyboard's sectors and edges again.
//
// Needs EXT_framebuffer_object and EXT_framebuffer_blit (or OpenGL 3.0);
// without them available() is false and nothing is kept. Costs width x
// height x 4 bytes of memory once used (4 MB at 1366 x 768).
// Owned by GlGraphics; needs the window's context current; main thread only.

namespace sorvane {

class LayerCache {
 public:
  LayerCache();
  ~LayerCache();
  LayerCache(const LayerCache&) = delete;
  LayerCache& operator=(const LayerCache&) = delete;

  // Looks the extensions up on first use, with the context current.
  bool available();
  // Copies the back buffer's w x h pixels into the cache (made or resized as
  // needed). False when the cache cannot hold them.
  bool store(int w, int h);
  // Copies the kept pixels back over the back buffer's w x h pixels; they
  // must have been stored at this size.
  void show(int w, int h);

 private:
  bool ensure(int w, int h);
  void blit(unsigned readFramebuffer, unsigned drawFramebuffer, int w, int h);

  bool checked_ = false, available_ = false;
  unsigned framebuffer_ = 0, texture_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace sorvane
