/*
 * Splits ';'-separated text, decodes UTF-8 one code point at a time, and draws the split lines as
 * a centred block using the Graphics measurements.
 */
#include "platform/text_lines.h"

namespace sorvane {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t semi = text.find(';', start);
    if (semi == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, semi - start));
    start = semi + 1;
  }
}

char32_t nextCodePoint(const std::string& text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(pos);
  int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  // A sequence that would run past the end is malformed and, like a bad continuation byte,
  // advances one byte.
  if (extra < 0 || pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  if (extra == 0) {
    ++pos;
    return c;
  }
  // 0x3F >> extra keeps the lead byte's payload bits: 5 for two-byte, 4 for three-byte and 3 for
  // four-byte sequences.
  char32_t cp = c & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned char cc = byte(pos + i);
    if ((cc & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

size_t utf8Length(const std::string& text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); ++n) nextCodePoint(text, pos);
  return n;
}

}  // namespace sorvane

#include "platform/graphics.h"

namespace sorvane {

void drawCentredLines(Graphics& g, FontSize font, const std::string& text, float cx, float cy) {
  std::vector<std::string> lines = splitLines(text);
  float lh = g.lineHeight(font);
  float capHalf = g.textHeight(font, "H") / 2;
  // Baselines are one line height apart, with the block's middle on cy and lowered by half a
  // capital's height; for 3 lines with lh 20, the first baseline is at cy - 20 + capHalf.
  float first = cy - lh * (lines.size() - 1) / 2.0f + capHalf;
  for (size_t i = 0; i < lines.size(); ++i) {
    g.text(font, lines[i], cx - g.textWidth(font, lines[i]) / 2, first + lh * i);
  }
}

}  // namespace sorvane
