#pragma once
// Labels and help texts use ';' as the line break ("Practice;without rhythm").

#include <string>
#include <vector>

namespace sorvane {

// Splits at every ';'. An empty text gives one empty line; "a;" gives "a", "".
std::vector<std::string> splitLines(const std::string& text);

// Number of Unicode code points of a UTF-8 string (bad bytes count as one).
size_t utf8Length(const std::string& text);

// Decodes the next code point at `pos` and advances it; a malformed sequence
// yields U+FFFD and skips one byte.
char32_t nextCodePoint(const std::string& text, size_t& pos);

}  // namespace sorvane

namespace sorvane {

class Graphics;
enum class FontSize;

// Draws `text` split at ';' as lines centred on (cx, cy): each line centred
// horizontally, the block of lines centred vertically (a capital letter of
// a single line sits centred on cy). Uses the current colour.
void drawCentredLines(Graphics& g, FontSize font, const std::string& text, float cx, float cy);

}  // namespace sorvane
