#include "platform/json_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sorvane {
namespace {

// Text from files reaches JSON readers as valid UTF-8; bytes that are not
// UTF-8 read as Latin-1, and the raw bytes stay available beside the text.
TEST(JsonWriterTest, TextFieldsAreValidUtf8WithRawBytesBeside) {
  const struct {
    const char* what;
    std::string in;
    std::string json;
  } cases[] = {
      {"ascii", "Piano", R"({"name":"Piano"})"},
      {"utf-8 kept", "Λύρα \xE2\x82\xAC", R"({"name":"Λύρα €"})"},
      {"latin-1", "Fl\xF6te", R"({"name":"Flöte","nameHex":"466cf67465"})"},
      {"truncated sequence", "a\xE2\x82", R"({"name":"aâ\u0082","nameHex":"61e282"})"},
      {"surrogate", "\xED\xA0\x80", R"({"name":"í\u00a0\u0080","nameHex":"eda080"})"},
      {"control and quote", "a\"\x01", R"({"name":"a\"\u0001"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    JsonWriter w(out);
    w.beginObject();
    w.field("name", c.in);
    w.endObject();
    std::string expected = c.json;
    // The expectations write U+0080..U+00A0 as escapes only for readability.
    for (auto [from, to] : {std::pair<const char*, const char*>{"\\u0082", "\xC2\x82"},
                            {"\\u00a0", "\xC2\xA0"}, {"\\u0080", "\xC2\x80"}})
      for (size_t at; (at = expected.find(from)) != std::string::npos;) expected.replace(at, std::string(from).size(), to);
    EXPECT_EQ(out.str(), expected + "\n");
  }
}

}  // namespace
}  // namespace sorvane
