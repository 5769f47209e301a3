#pragma once
// A cursor over the text of a configuration file that reads the pieces the
// formats are made of (integers, reals, text up to a delimiter) and keeps the
// line number for messages. A failed read consumes nothing. Any thread; one
// owner.

#include <string>

namespace sorvane {

class TextScanner {
 public:
  // A leading UTF-8 byte-order mark (left by some Windows editors) is skipped.
  explicit TextScanner(const std::string& text) : text_(text) {
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
  }

  bool eof() const { return pos_ >= text_.size(); }
  char peek() const { return eof() ? '\0' : text_[pos_]; }
  char get();
  int line() const { return line_; }
  bool atLineEnd() const { return eof() || peek() == '\n' || peek() == '\r'; }

  // Blanks and tabs.
  void skipBlanks();
  // Blanks, tabs, line feeds and carriage returns.
  void skipWhitespace();
  // Up to (not including) the next line feed or carriage return.
  std::string restOfLine();
  // Up to the next line feed or carriage return, and the line break itself.
  void skipLine();
  // Characters up to `delim`, which is consumed. Stops without consuming at a
  // line break or the end; returns false then (`out` holds what was read).
  bool readUntil(char delim, std::string* out);

  // An optionally signed decimal integer after optional blanks (and line
  // breaks when `crossLines`). False on no digits or overflow.
  bool readInt(int* v, bool crossLines = false);
  bool readReal(double* v, bool crossLines = false);
  // Consumes `c` when it is next.
  bool expect(char c);

 private:
  const std::string& text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace sorvane
