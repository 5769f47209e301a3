#include "platform/gui/layer_cache.h"

#include <GLFW/glfw3.h>
#include <GL/glext.h>

namespace sorvane {
namespace {

// Entry points of the framebuffer extensions, looked up once a context is current.
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSEXTPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSEXTPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC checkStatus = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DEXTPROC attachTexture = nullptr;
  PFNGLBLITFRAMEBUFFEREXTPROC blitFramebuffer = nullptr;

  bool load() {
    if (!glfwGetCurrentContext() || !glfwExtensionSupported("GL_EXT_framebuffer_object") ||
        !glfwExtensionSupported("GL_EXT_framebuffer_blit")) {
      return false;
    }
    auto get = [](const char* name) { return glfwGetProcAddress(name); };
    genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSEXTPROC>(get("glGenFramebuffersEXT"));
    deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSEXTPROC>(get("glDeleteFramebuffersEXT"));
    bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFEREXTPROC>(get("glBindFramebufferEXT"));
    checkStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC>(get("glCheckFramebufferStatusEXT"));
    attachTexture = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>(get("glFramebufferTexture2DEXT"));
    blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFEREXTPROC>(get("glBlitFramebufferEXT"));
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && checkStatus && attachTexture &&
           blitFramebuffer;
  }
};

FramebufferCalls gl;

}  // namespace

LayerCache::LayerCache() = default;

bool LayerCache::available() {
  if (!checked_) {
    checked_ = true;
    available_ = gl.load();
  }
  return available_;
}

LayerCache::~LayerCache() {
  if (framebuffer_) gl.deleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
}

bool LayerCache::ensure(int w, int h) {
  if (!available() || w <= 0 || h <= 0) return false;
  if (framebuffer_ && w == width_ && h == height_) return true;
  if (!framebuffer_) {
    gl.genFramebuffers(1, &framebuffer_);
    glGenTextures(1, &texture_);
  }
  // Mesa picks the texture's layout from the upload format: BGRA, the
  // window's own, so that the blits are copies of rows. (A renderbuffer or a
  // sized RGBA8 texture came out as RGBA and took a shader pass per pixel.)
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.bindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
  gl.attachTexture(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture_, 0);
  const bool complete = gl.checkStatus(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
  gl.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
  if (!complete) {
    available_ = false;  // this driver cannot keep the layer: draw it every frame
    return false;
  }
  width_ = w;
  height_ = h;
  return true;
}

// The kept pixels are upside down: Mesa stores a window's rows top first and
// an offscreen buffer's bottom first, so a straight blit between them is a
// flip, drawn by a shader; flipped both ways, each blit is a copy of rows.
void LayerCache::blit(unsigned readFramebuffer, unsigned drawFramebuffer, int w, int h) {
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER_EXT, readFramebuffer);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, drawFramebuffer);
  gl.blitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

bool LayerCache::store(int w, int h) {
  if (!ensure(w, h)) return false;
  blit(0, framebuffer_, w, h);
  return true;
}

void LayerCache::show(int w, int h) {
  if (framebuffer_ && w == width_ && h == height_) blit(framebuffer_, 0, w, h);
}

}  // namespace sorvane
