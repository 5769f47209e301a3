/*
 * Writes JSON straight to a stream as the caller opens and closes containers, keys and values.
 * Each call except the closers goes through separate(), which uses a per-level first flag to place
 * commas and skips the comma right after a key. Strings pass through escape(), which first makes
 * them valid UTF-8 via toUtf8.
 */
#include "platform/json_writer.h"

#include <cmath>
#include <cstdio>

namespace sorvane {

void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.back()) out_ << ',';
  first_.back() = false;
}

void JsonWriter::beginObject() {
  separate();
  out_ << '{';
  first_.push_back(true);
}

void JsonWriter::endObject() {
  first_.pop_back();
  out_ << '}';
  // A size of 1 after the pop means a top-level container just closed, so each top-level document
  // ends its own line.
  if (first_.size() == 1) out_ << '\n';
}

void JsonWriter::beginArray() {
  separate();
  out_ << '[';
  first_.push_back(true);
}

void JsonWriter::endArray() {
  first_.pop_back();
  out_ << ']';
  if (first_.size() == 1) out_ << '\n';
}

void JsonWriter::key(const std::string& k) {
  separate();
  out_ << '"' << escape(k) << "\":";
  afterKey_ = true;
}

void JsonWriter::value(const std::string& s) {
  separate();
  out_ << '"' << escape(s) << '"';
}

void JsonWriter::value(bool b) {
  separate();
  out_ << (b ? "true" : "false");
}

void JsonWriter::value(int64_t v) {
  separate();
  out_ << v;
}

void JsonWriter::value(double v) {
  separate();
  if (!std::isfinite(v)) {
    out_ << "null";
    return;
  }
  char buf[32];
  // Ten significant digits in %g form: 0.1 prints as 0.1 and 1e20 as 1e+20. NaN and infinity were
  // already written as null above.
  std::snprintf(buf, sizeof buf, "%.10g", v);
  out_ << buf;
}

void JsonWriter::null() {
  separate();
  out_ << "null";
}

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t validSequence(const std::string& s, size_t i) {
  // Bytes past the end read as 0, which fails every continuation test, so a truncated sequence
  // gives 0.
  auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(k) >= lo && at(k) <= hi; };
  const unsigned c = at(i);
  if (c < 0x80) return 1;
  // Lead bytes 0xC0, 0xC1 and 0xF5 and up are refused. Together with the narrowed second-byte
  // ranges below, this rejects overlong forms and code points above 0x10FFFF.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c == 0xE0) return cont(i + 1, 0xA0) && cont(i + 2) ? 3 : 0;
  if (c == 0xED) return cont(i + 1, 0x80, 0x9F) && cont(i + 2) ? 3 : 0;  // no surrogates
  if (c >= 0xE1 && c <= 0xEF) return cont(i + 1) && cont(i + 2) ? 3 : 0;
  if (c == 0xF0) return cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  if (c == 0xF4) return cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  return 0;
}

}  // namespace

std::string JsonWriter::toUtf8(const std::string& s, bool* valid) {
  std::string r;
  r.reserve(s.size());
  bool ok = true;
  for (size_t i = 0; i < s.size();) {
    size_t n = validSequence(s, i);
    if (n > 0) {
      r.append(s, i, n);
      i += n;
      continue;
    }
    ok = false;
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    // An invalid byte is taken as a Latin-1 character and written as two bytes: 0xE9 becomes 0xC3
    // 0xA9.
    r += static_cast<char>(0xC0 | (c >> 6));
    r += static_cast<char>(0x80 | (c & 0x3F));
  }
  if (valid) *valid = ok;
  return r;
}

std::string JsonWriter::hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) {
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

void JsonWriter::field(const std::string& k, const std::string& v) {
  bool valid = true;
  // Only the validity flag is used here; value() converts the text again through escape().
  toUtf8(v, &valid);
  key(k);
  value(v);
  if (!valid) {
    key(k + "Hex");
    value(hex(v));
  }
}

std::string JsonWriter::escape(const std::string& text) {
  const std::string s = toUtf8(text);
  std::string r;
  r.reserve(s.size());
  for (unsigned char c : s) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          r += buf;
        } else {
          r += static_cast<char>(c);  // UTF-8 passes through
        }
    }
  }
  return r;
}

}  // namespace sorvane
