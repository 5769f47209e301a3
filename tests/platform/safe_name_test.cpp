#include "platform/safe_name.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// Names from files become one path component: nothing climbs out of the
// folder, nothing reads as an option, and non-UTF-8 bytes never reach a file name.
TEST(SafeInstrumentName, KeepsOneHarmlessPathComponent) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Church Organ", "Church Organ"}, {"../../etc", "_.._etc"}, {"a/b\\c:d", "a_b_c_d"},
               {"--force", "force"},             {" . ", ""},               {"..", ""},
               {"Bells...", "Bells"},            {"Tab\there", "Tab_here"},
               {"Fl\xfbte", "Fl_te"},           {"Fl\xc3\xbbte \xce\xb1", "Fl\xc3\xbbte \xce\xb1"}};
  for (const Case& c : cases) EXPECT_EQ(safeInstrumentName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace sorvane
