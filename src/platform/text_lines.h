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
