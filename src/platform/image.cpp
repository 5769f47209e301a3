/*
 * Converts between the in-memory RGBA Image and FreeImage bitmaps, and every file operation goes
 * through FreeImage. load checks the file, detects its format, decodes it and converts it to 32
 * bits before toImage copies it over. savePng, encodePng and resize go the other way through
 * toBitmap, and resize comes back through toImage. Each FreeImage bitmap made here is unloaded in
 * the same function, whether the step succeeds or fails.
 */
#include "platform/image.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sorvane {
namespace {

// FreeImage stores rows bottom-up and, on this platform, pixels as BGRA.
void toImage(FIBITMAP* bmp, Image& out) {
  int w = static_cast<int>(FreeImage_GetWidth(bmp));
  int h = static_cast<int>(FreeImage_GetHeight(bmp));
  out = Image(w, h);
  for (int y = 0; y < h; ++y) {
    const BYTE* src = FreeImage_GetScanLine(bmp, h - 1 - y);
    // The 4-byte step assumes a 32-bit bitmap, which is why load converts to 32 bits before
    // calling this.
    for (int x = 0; x < w; ++x, src += 4) {
      uint8_t* p = out.pixel(x, y);
      p[0] = src[FI_RGBA_RED];
      p[1] = src[FI_RGBA_GREEN];
      p[2] = src[FI_RGBA_BLUE];
      p[3] = src[FI_RGBA_ALPHA];
    }
  }
}

FIBITMAP* toBitmap(const Image& img) {
  FIBITMAP* bmp = FreeImage_Allocate(img.width(), img.height(), 32, FI_RGBA_RED_MASK,
                                     FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!bmp) return nullptr;
  for (int y = 0; y < img.height(); ++y) {
    BYTE* dst = FreeImage_GetScanLine(bmp, img.height() - 1 - y);
    for (int x = 0; x < img.width(); ++x, dst += 4) {
      const uint8_t* p = img.pixel(x, y);
      dst[FI_RGBA_RED] = p[0];
      dst[FI_RGBA_GREEN] = p[1];
      dst[FI_RGBA_BLUE] = p[2];
      dst[FI_RGBA_ALPHA] = p[3];
    }
  }
  return bmp;
}

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool Image::load(const std::string& path, std::string* error) {
  *this = Image();
  // Opening and closing the file first lets a missing or unreadable path report "not found"
  // instead of "not a picture".
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    setError(error, path + ": not found");
    return false;
  }
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
  // The file's contents decide the format, and the extension is only a fallback.
  if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path.c_str());
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) {
    setError(error, path + ": not a picture");
    return false;
  }
  FIBITMAP* raw = FreeImage_Load(fif, path.c_str(), 0);
  if (!raw) {
    setError(error, path + ": cannot read the picture");
    return false;
  }
  FIBITMAP* bmp = FreeImage_ConvertTo32Bits(raw);
  FreeImage_Unload(raw);
  if (!bmp) {
    setError(error, path + ": unsupported pixel format");
    return false;
  }
  toImage(bmp, *this);
  FreeImage_Unload(bmp);
  return true;
}

bool Image::savePng(const std::string& path, std::string* error) const {
  FIBITMAP* bmp = empty() ? nullptr : toBitmap(*this);
  bool ok = bmp && FreeImage_Save(FIF_PNG, bmp, path.c_str(), PNG_DEFAULT);
  if (bmp) FreeImage_Unload(bmp);
  if (!ok) setError(error, path + ": cannot write the PNG file");
  return ok;
}

bool Image::encodePng(std::string* bytes) const {
  FIBITMAP* bmp = empty() ? nullptr : toBitmap(*this);
  if (!bmp) return false;
  FIMEMORY* mem = FreeImage_OpenMemory();
  bool ok = mem && FreeImage_SaveToMemory(FIF_PNG, bmp, mem, PNG_DEFAULT);
  BYTE* data = nullptr;
  DWORD size = 0;
  // The acquired pointer belongs to the memory stream, so the bytes are copied out before the
  // stream is closed.
  ok = ok && FreeImage_AcquireMemory(mem, &data, &size);
  if (ok) bytes->assign(reinterpret_cast<const char*>(data), size);
  if (mem) FreeImage_CloseMemory(mem);
  FreeImage_Unload(bmp);
  return ok;
}

void Image::resize(int width, int height) {
  // A request for the current size returns without resampling, so it never blurs the picture.
  if (empty() || width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
  FIBITMAP* bmp = toBitmap(*this);
  if (!bmp) return;
  FIBITMAP* scaled = FreeImage_Rescale(bmp, width, height, FILTER_CATMULLROM);
  FreeImage_Unload(bmp);
  if (!scaled) return;
  toImage(scaled, *this);
  FreeImage_Unload(scaled);
}

void Image::resizeToHeight(int height) {
  if (empty() || height <= 0) return;
  // The new width keeps the ratio, rounded to the nearest pixel and at least 1. 640 x 480 scaled
  // to height 240 gives 640 * 240 / 480 = 320. 1 x 1000 scaled to height 10 gives 0.01, which
  // rounds to 0 and becomes 1.
  int width = std::max(1, static_cast<int>(std::lround(double(width_) * height / height_)));
  resize(width, height);
}

void Image::flipVertically() {
  size_t row = size_t(width_) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps row y with its mirror through a one-row buffer; with an odd height the middle row stays
  // put.
  for (int y = 0; y < height_ / 2; ++y) {
    uint8_t* a = &rgba_[y * row];
    uint8_t* b = &rgba_[(height_ - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

}  // namespace sorvane
