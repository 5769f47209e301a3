/*
 * Rasterises glyphs of one FreeType face on demand into shelf-packed alpha atlas pages and draws
 * text as textured quads. glyph() caches each code point's metrics and atlas cell in glyphs_ on
 * first use, and place() finds room row by row, opening a new page when one fills. draw() gathers
 * a line's quads per page and uploads dirty pages before binding them. load() discards all glyphs,
 * pages and the previous face while keeping the FreeType library, so anything measured before it
 * must be measured again.
 */
#include "platform/gui/font.h"

#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "platform/text_lines.h"

namespace sorvane {
namespace {

// Pages hold about 16 x 16 glyph cells, between 256² and 1024² bytes: the
// small fonts' few glyphs need no megabyte each (kept twice, here and in GL).
int pageSizeFor(int pixelSize) {
  // Example: pixelSize 20 asks for 320, which doubles 256 to 512; any size of 64 or more gets
  // 1024.
  int side = 256;
  while (side < 1024 && side < 16 * pixelSize) side *= 2;
  return side;
}
constexpr int kPad = 1;  // keeps bilinear sampling off the neighbours

FT_Face asFace(void* p) { return static_cast<FT_Face>(p); }

}  // namespace

// shelfY is the top of the current shelf, shelfH the tallest cell on it including padding, and
// cursorX its next free column. dirty means alpha has changes not yet in the texture, and texture
// 0 means none has been created.
struct Font::Page {
  explicit Page(int side) : alpha(size_t(side) * side, 0) {}
  std::vector<uint8_t> alpha;
  int shelfY = 0, shelfH = 0, cursorX = 0;
  unsigned texture = 0;
  bool dirty = true;
  std::vector<float> quads;  // scratch of draw()
};

bool Font::inLoadedRanges(char32_t cp) {
  return (cp >= 0x20 && cp <= 0xFF) || (cp >= 0x100 && cp <= 0x17F) ||
         (cp >= 0x1E00 && cp <= 0x1EFF) || (cp >= 0x370 && cp <= 0x3FF) ||
         (cp >= 0x1F00 && cp <= 0x1FFF);
}

Font::Font() = default;

Font::~Font() {
  for (auto& p : pages_) {
    if (p->texture) glDeleteTextures(1, &p->texture);
  }
  if (face_) FT_Done_Face(asFace(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Font::load(const std::string& path, int pixelSize, std::string* error) {
  // Glyphs and pages belong to the old face and size, so all of them go.
  glyphs_.clear();
  for (auto& p : pages_) {
    if (p->texture) glDeleteTextures(1, &p->texture);
  }
  pages_.clear();
  if (face_) FT_Done_Face(asFace(face_));
  face_ = nullptr;
  // Sizes below 1 are clamped to 1.
  pixelSize_ = std::max(1, pixelSize);
  pageSize_ = pageSizeFor(pixelSize_);
  if (!library_) {
    FT_Library lib = nullptr;
    // face_ is already null here, so a failed load leaves a font that measures and draws nothing.
    if (FT_Init_FreeType(&lib) != 0) {
      if (error) *error = "cannot start FreeType";
      return false;
    }
    library_ = lib;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0) {
    if (error) *error = path + ": not found or not a font";
    return false;
  }
  // 72 dpi: one point is one pixel.
  FT_Set_Char_Size(face, 0, pixelSize_ * 64, 72, 72);
  face_ = face;
  // FreeType metrics are 26.6 fixed point; dividing by 64 gives pixels.
  lineHeight_ = face->size->metrics.height / 64.0f;
  ascender_ = face->size->metrics.ascender / 64.0f;
  return true;
}

bool Font::hasGlyph(char32_t cp) const {
  return face_ && FT_Get_Char_Index(asFace(face_), cp) != 0;
}

bool Font::place(int w, int h, int& page, int& x, int& y) {
  // A glyph too large for a page is never placed; it keeps page -1 and only advances the pen.
  if (w + kPad > pageSize_ || h + kPad > pageSize_) return false;
  if (pages_.empty()) pages_.push_back(std::make_unique<Page>(pageSize_));
  Page* p = pages_.back().get();
  // Shelf packing: when the row is full, a new shelf starts below the tallest cell of the current
  // one.
  if (p->cursorX + w + kPad > pageSize_) {  // next shelf
    p->shelfY += p->shelfH;
    p->shelfH = 0;
    p->cursorX = 0;
  }
  if (p->shelfY + h + kPad > pageSize_) {  // next page
    pages_.push_back(std::make_unique<Page>(pageSize_));
    p = pages_.back().get();
  }
  page = static_cast<int>(pages_.size()) - 1;
  x = p->cursorX;
  y = p->shelfY;
  // The padding is added to the right of each cell and, through shelfH, below it.
  p->cursorX += w + kPad;
  p->shelfH = std::max(p->shelfH, h + kPad);
  return true;
}

const Font::Glyph& Font::glyph(char32_t cp) {
  auto it = glyphs_.find(cp);
  // Failed glyphs are cached too, so a missing character is looked up only once.
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  FT_Face face = asFace(face_);
  // Outside the loaded ranges a character draws as nothing, as with a font
  // loaded for those alphabets only.
  if (inLoadedRanges(cp) && FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = slot->advance.x / 64.0f;
    g.left = static_cast<float>(slot->bitmap_left);
    g.top = static_cast<float>(slot->bitmap_top);
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    // Only 8-bit grey bitmaps are copied; any other glyph keeps page -1, drawing as a gap of its
    // advance.
    if (g.w > 0 && g.h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY &&
        place(g.w, g.h, g.page, g.x, g.y)) {
      Page& p = *pages_[g.page];
      for (int r = 0; r < g.h; ++r) {
        // pitch is the source row stride, and each row copies w bytes into the page at (x, y + r).
        std::copy_n(bm.buffer + r * bm.pitch, g.w, &p.alpha[size_t(g.y + r) * pageSize_ + g.x]);
      }
      p.dirty = true;
    }
  }
  return glyphs_.emplace(cp, g).first->second;
}

float Font::textWidth(const std::string& utf8) {
  if (!face_) return 0;
  float w = 0;
  // The loop relies on nextCodePoint moving pos past each character it decodes.
  for (size_t pos = 0; pos < utf8.size();) w += glyph(nextCodePoint(utf8, pos)).advance;
  return w;
}

float Font::textHeight(const std::string& utf8) {
  if (!face_) return 0;
  float top = 0, bottom = 0;
  bool any = false;
  for (size_t pos = 0; pos < utf8.size();) {
    const Glyph& g = glyph(nextCodePoint(utf8, pos));
    // Glyphs without ink, such as a space, do not widen the box.
    if (g.h == 0) continue;
    top = any ? std::max(top, g.top) : g.top;
    // Heights are measured upwards from the baseline. Example: a glyph with top 10 and height 14
    // reaches -4, one with top 12 and height 12 reaches 0, so the text is 16 high.
    bottom = any ? std::min(bottom, g.top - g.h) : g.top - g.h;
    any = true;
  }
  return any ? top - bottom : 0;
}

void Font::uploadPage(Page& p) {
  if (!p.texture) {
    glGenTextures(1, &p.texture);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glBindTexture(GL_TEXTURE_2D, p.texture);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The whole page is sent again, however few glyphs were added.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, pageSize_, pageSize_, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               p.alpha.data());
  p.dirty = false;
}

void Font::draw(const std::string& utf8, float x, float y) {
  if (!face_) return;
  // The quads of each atlas page go to GL in one run: (x, y, u, v) per corner.
  for (auto& p : pages_) p->quads.clear();
  float penX = x;
  // Converts atlas pixels to 0..1 texture coordinates; on a 512 page, x 256 becomes 0.5.
  const float inv = 1.0f / static_cast<float>(pageSize_);
  for (size_t pos = 0; pos < utf8.size();) {
    const Glyph& g = glyph(nextCodePoint(utf8, pos));
    if (g.page >= 0) {
      // Snap to whole pixels so small text stays crisp.
      const float x0 = std::round(penX + g.left), y0 = std::round(y - g.top);
      const float x1 = x0 + g.w, y1 = y0 + g.h;
      const float u0 = g.x * inv, v0 = g.y * inv, u1 = (g.x + g.w) * inv, v1 = (g.y + g.h) * inv;
      pages_[g.page]->quads.insert(pages_[g.page]->quads.end(),
                                   {x0, y0, u0, v0, x1, y0, u1, v0, x1, y1, u1, v1, x0, y1, u0, v1});
    }
    penX += g.advance;
  }
  glEnable(GL_TEXTURE_2D);
  // GL_MODULATE multiplies the alpha texture by the current GL colour, which is how text takes
  // setColor's colour.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (auto& p : pages_) {
    if (p->quads.empty()) continue;
    if (p->dirty) {
      uploadPage(*p);  // binds the page
    } else {
      glBindTexture(GL_TEXTURE_2D, p->texture);
    }
    glBegin(GL_QUADS);
    // Each corner takes four floats, and every four corners make one GL_QUADS quad.
    for (size_t i = 0; i + 3 < p->quads.size(); i += 4) {
      glTexCoord2f(p->quads[i + 2], p->quads[i + 3]);
      glVertex2f(p->quads[i], p->quads[i + 1]);
    }
    glEnd();
  }
  glDisable(GL_TEXTURE_2D);
}

}  // namespace sorvane
