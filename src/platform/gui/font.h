#pragma once
// One TrueType face at one pixel size, anti-aliased, 72 dpi. Glyphs of the
// Latin and Greek ranges are rasterised on first use into atlas pages (CPU
// side, 256² to 1024² by the pixel size); measuring needs no OpenGL context, drawing uploads dirty pages.
// Owned by GlGraphics; main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sorvane {

class Font {
 public:
  // The ranges loaded by the program: Latin (U+0020..U+00FF, U+0100..U+017F,
  // U+1E00..U+1EFF) and Greek (U+0370..U+03FF, U+1F00..U+1FFF).
  static bool inLoadedRanges(char32_t cp);

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Loads the face at `pixelSize`. False (with `error` naming the file) when
  // the file is missing or not a font; the font then measures and draws nothing.
  bool load(const std::string& path, int pixelSize, std::string* error = nullptr);
  bool loaded() const { return face_ != nullptr; }
  int pixelSize() const { return pixelSize_; }

  // Width of the advance of a single line; height of the ink box of the text
  // (from the highest glyph top to the lowest glyph bottom).
  float textWidth(const std::string& utf8);
  float textHeight(const std::string& utf8);
  float lineHeight() const { return lineHeight_; }
  float ascender() const { return ascender_; }

  // Draws one line with its baseline at y, in the current GL colour.
  // Needs a current OpenGL context; [main].
  void draw(const std::string& utf8, float x, float y);

  // Whether the face has a glyph for the code point (not the fallback box).
  bool hasGlyph(char32_t cp) const;

 private:
  struct Glyph {
    int page = -1;
    int x = 0, y = 0, w = 0, h = 0;  // in the atlas page
    float left = 0, top = 0, advance = 0;
  };
  struct Page;

  const Glyph& glyph(char32_t cp);
  bool place(int w, int h, int& page, int& x, int& y);
  void uploadPage(Page& p);

  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  int pixelSize_ = 0;
  int pageSize_ = 256;  // side of the square atlas pages
  float lineHeight_ = 0;
  float ascender_ = 0;
  std::map<char32_t, Glyph> glyphs_;
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace sorvane
