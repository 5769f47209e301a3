#pragma once
// A cursor over text that reads the way the exercise text format is defined:
// "%d" and "%f" skip leading white space and stop at the first character
// that does not fit, "%c" takes the next character as it is. Every read fails
// at the end or on a malformed number instead of throwing. A float must be
// finite and within ±kMaxExerciseFloat, so later conversions to integers stay
// defined. No allocation beyond the strings it returns.

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

// Far beyond any position, length or tempo in a song (10^9 quarters are
// decades), and small enough for an int.
constexpr float kMaxExerciseFloat = 1e9f;

class ExerciseTextCursor {
 public:
  explicit ExerciseTextCursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(text_[pos_]); }
  // 1-based line of the next character, for messages.
  int line() const {
    int n = 1;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) n += text_[i] == '\n';
    return n;
  }

  bool readChar(char& c) {
    if (atEnd()) return false;
    c = text_[pos_++];
    return true;
  }
  bool readInt(int& v) {
    skipSpace();
    size_t p = pos_;
    if (p < text_.size() && text_[p] == '+') ++p;
    auto r = std::from_chars(text_.data() + p, text_.data() + text_.size(), v);
    if (r.ec != std::errc()) return false;
    pos_ = static_cast<size_t>(r.ptr - text_.data());
    return true;
  }
  bool readFloat(float& v) {
    skipSpace();
    size_t p = pos_;
    if (p < text_.size() && text_[p] == '+') ++p;
    float f = 0;
    auto r = std::from_chars(text_.data() + p, text_.data() + text_.size(), f);
    // Written as a negated range test so NaN fails it too.
    if (r.ec != std::errc() || !(f >= -kMaxExerciseFloat && f <= kMaxExerciseFloat)) return false;
    v = f;
    pos_ = static_cast<size_t>(r.ptr - text_.data());
    return true;
  }
  // Characters up to (not including) one of `stops` or the end; the stop is consumed.
  std::string readUntil(std::string_view stops, char* stoppedAt = nullptr) {
    size_t start = pos_;
    while (!atEnd() && stops.find(text_[pos_]) == std::string_view::npos) ++pos_;
    std::string out(text_.substr(start, pos_ - start));
    if (stoppedAt) *stoppedAt = atEnd() ? '\0' : text_[pos_];
    if (!atEnd()) ++pos_;
    return out;
  }
  // The rest of the line without its end ("\r\n" or "\n"); the end is consumed.
  std::string restOfLine() {
    std::string s = readUntil("\n");
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
  }
  std::string readWord() {
    skipSpace();
    size_t start = pos_;
    while (!atEnd() && !isSpace(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }
  void skipSpace() {
    while (!atEnd() && isSpace(text_[pos_])) ++pos_;
  }

 private:
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace sorvane
