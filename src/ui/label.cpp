/*
 * Builds and splits button labels: prepareLabel turns '|' into the ';' line separator and adds one
 * break near the middle of a long label that has no separator; labelLines cuts a label into lines
 * at ';' and newline.
 */
#include "ui/label.h"

#include <algorithm>

#include "platform/text_lines.h"

namespace sorvane {

namespace {
// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string prepareLabel(const std::string& text) {
  std::string label = text;
  std::replace(label.begin(), label.end(), '|', ';');
  if (utf8Length(label) <= 17 || label.find(';') != std::string::npos) return label;
  const size_t n = label.size();
  const double limit = 0.66 * static_cast<double>(n);
  size_t pos = n / 3;
  while (label[pos] != ' ' && static_cast<double>(pos) < limit) ++pos;
  if (label[pos] == ' ') {
    label[pos] = ';';
    return label;
  }
  // Keep a multi-byte character whole: break before its lead byte.
  while (pos > 0 && isContinuation(label[pos])) --pos;
  label.insert(pos, 1, ';');
  return label;
}

std::vector<std::string> labelLines(const std::string& label) {
  std::vector<std::string> lines;
  if (label.empty()) return lines;
  size_t start = 0;
  for (;;) {
    size_t semi = label.find_first_of(";\n", start);
    // Consecutive or trailing separators give empty lines.
    lines.push_back(label.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return lines;
}

}  // namespace sorvane
