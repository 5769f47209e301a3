#pragma once
// A picture in memory: 8-bit RGBA, rows top to bottom. Loaded and saved
// through FreeImage (PNG and whatever else it reads). Plain value; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

class Image {
 public:
  Image() = default;
  Image(int width, int height) : width_(width), height_(height), rgba_(size_t(width) * height * 4) {}

  // Reads a picture file. On failure the image is left empty and `error`
  // (when given) names the file and the reason.
  bool load(const std::string& path, std::string* error = nullptr);
  // Writes PNG. On failure `error` names the file.
  bool savePng(const std::string& path, std::string* error = nullptr) const;
  // The PNG file's bytes, for writers that replace files whole. False when empty.
  bool encodePng(std::string* bytes) const;

  // Scales to `height` pixels high keeping the aspect ratio (at least 1 x 1).
  void resizeToHeight(int height);
  void resize(int width, int height);
  // Turns the rows upside down (OpenGL reads bottom-up).
  void flipVertically();

  bool empty() const { return width_ == 0 || height_ == 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t* pixel(int x, int y) { return &rgba_[(size_t(y) * width_ + x) * 4]; }
  const uint8_t* pixel(int x, int y) const { return &rgba_[(size_t(y) * width_ + x) * 4]; }
  const std::vector<uint8_t>& rgba() const { return rgba_; }
  std::vector<uint8_t>& rgba() { return rgba_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> rgba_;
};

}  // namespace sorvane
