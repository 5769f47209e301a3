#pragma once
// A minimal streaming JSON writer for the tools' --json output and the play report.
// Usage: w.beginObject(); w.key("a"); w.value(1); w.endObject();
// Commas and string escaping are handled here; nesting is the caller's.
// Output is always valid UTF-8: text from files (MIDI track names in older
// files are often Latin-1) is decoded byte by byte as Latin-1 wherever it is
// not valid UTF-8, and field() then adds the raw bytes as KEY + "Hex".

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sorvane {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(const std::string& k);
  void value(const std::string& s);
  void value(const char* s) { value(std::string(s)); }
  void value(bool b);
  void value(int64_t v);
  void value(int v) { value(static_cast<int64_t>(v)); }
  void value(uint32_t v) { value(static_cast<int64_t>(v)); }
  void value(double v);
  void null();
  // key + value in one call.
  template <typename T>
  void field(const std::string& k, const T& v) {
    key(k);
    value(v);
  }

  // A text field; see the class comment for text that is not UTF-8.
  void field(const std::string& k, const std::string& v);

  static std::string escape(const std::string& s);
  // `s` as valid UTF-8: invalid sequences decoded byte by byte as Latin-1.
  // `valid` (may be null) tells whether `s` was valid already.
  static std::string toUtf8(const std::string& s, bool* valid = nullptr);
  static std::string hex(const std::string& s);

 private:
  void separate();
  std::ostream& out_;
  std::vector<bool> first_{true};  // per nesting level: no element written yet
  bool afterKey_ = false;
};

}  // namespace sorvane
