/*
 * Writes JSON straight to a stream without building a tree in memory. first_ is a stack with one
 * flag for each open container, recording whether the container is still empty. separate() reads
 * that flag to put a comma before every member except the first. afterKey_ lets the value that
 * follows a key skip the comma. Callers must pair every begin with its end and give each object
 * member its key first.
 */
#include "cli/json_writer.h"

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
  // A newline follows a container that closes while one entry remains on the stack.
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
  // JSON has no NaN or infinity, so any non-finite value becomes null.
  if (!std::isfinite(v)) {
    out_ << "null";
    return;
  }
  char buf[32];
  // Writes up to ten significant digits, for example 0.25 as 0.25 and 1e21 as 1e+21.
  std::snprintf(buf, sizeof buf, "%.10g", v);
  out_ << buf;
}

void JsonWriter::null() {
  separate();
  out_ << "null";
}

std::string JsonWriter::escape(const std::string& s) {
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
