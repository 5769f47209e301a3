/*
 * Measures text and hands out image handles for the Graphics that draws nothing, from fixed
 * metrics when given, otherwise from font pixel sizes at the current height.
 */
#include "platform/headless_graphics.h"

#include "platform/app_state.h"

namespace sorvane {

ImageHandle HeadlessGraphics::loadImage(const std::string&, int targetHeight) {
  if (fixed_) return fixed_->image;
  ImageHandle h;
  // Ids count up from 0 for each object.
  h.id = nextImage_++;
  h.width = h.height = targetHeight > 0 ? targetHeight : 64;
  return h;
}

float HeadlessGraphics::textWidth(FontSize font, const std::string& utf8) const {
  if (fixed_) return fixed_->charWidth * static_cast<float>(utf8.size());
  size_t chars = 0;
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é" counts 1, while
  // fixed metrics count its 2 bytes.
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++chars;
  return 0.5f * static_cast<float>(fontPixelSize(font, height_)) * static_cast<float>(chars);
}

float HeadlessGraphics::textHeight(FontSize font, const std::string&) const {
  if (fixed_) return fixed_->textHeight;
  return static_cast<float>(fontPixelSize(font, height_));
}

float HeadlessGraphics::lineHeight(FontSize font) const {
  if (fixed_) return fixed_->lineHeight;
  return 1.2f * static_cast<float>(fontPixelSize(font, height_));
}

}  // namespace sorvane
