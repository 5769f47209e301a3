/*
 * Implements the TextScanner cursor. get advances the position and counts lines, and the skip and
 * read helpers are built on peek and get. The number readers save and restore both position and
 * line, so a failed read leaves the scanner exactly where it was.
 */
#include "settings/text_scanner.h"

#include <charconv>
#include <cmath>

namespace sorvane {

char TextScanner::get() {
  if (eof()) return '\0';
  const char c = text_[pos_++];
  // A CR LF pair counts as one line break.
  if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
  return c;
}

void TextScanner::skipBlanks() {
  while (peek() == ' ' || peek() == '\t') get();
}

void TextScanner::skipWhitespace() {
  while (!eof() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r' ||
                    peek() == '\f' || peek() == '\v'))
    get();
}

std::string TextScanner::restOfLine() {
  std::string s;
  while (!atLineEnd()) s.push_back(get());
  return s;
}

void TextScanner::skipLine() {
  while (!atLineEnd()) get();
  // CR and LF are taken one at a time, so a CR LF pair, a lone CR or a lone LF is each consumed as
  // a single break.
  if (peek() == '\r') get();
  if (peek() == '\n') get();
}

bool TextScanner::readUntil(char delim, std::string* out) {
  out->clear();
  while (!atLineEnd()) {
    const char c = get();
    if (c == delim) return true;
    out->push_back(c);
  }
  return false;
}

namespace {
template <typename T>
bool parseNumber(const std::string& text, size_t* pos, T* v) {
  size_t p = *pos;
  // std::from_chars accepts a leading '-' but not '+', so one '+' is stepped over here; "++" and
  // "+-" are refused.
  if (p < text.size() && text[p] == '+') {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) return false;
  }
  const char* first = text.data() + p;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, *v);
  if (ec != std::errc() || end == first) return false;
  *pos = static_cast<size_t>(end - text.data());
  return true;
}
}  // namespace

bool TextScanner::readInt(int* v, bool crossLines) {
  const size_t savePos = pos_;
  const int saveLine = line_;
  // Blanks are skipped before parsing, which is why the position and line are saved first.
  crossLines ? skipWhitespace() : skipBlanks();
  int value = 0;
  if (!parseNumber(text_, &pos_, &value)) {
    pos_ = savePos;
    line_ = saveLine;
    return false;
  }
  *v = value;
  return true;
}

bool TextScanner::readReal(double* v, bool crossLines) {
  const size_t savePos = pos_;
  const int saveLine = line_;
  crossLines ? skipWhitespace() : skipBlanks();
  double value = 0;
  // from_chars also reads "inf" and "nan"; these are refused, so stored reals stay finite.
  if (!parseNumber(text_, &pos_, &value) || !std::isfinite(value)) {
    pos_ = savePos;
    line_ = saveLine;
    return false;
  }
  *v = value;
  return true;
}

bool TextScanner::expect(char c) {
  if (eof() || peek() != c) return false;
  get();
  return true;
}

}  // namespace sorvane
