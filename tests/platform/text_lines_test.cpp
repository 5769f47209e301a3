#include "platform/text_lines.h"

#include <gtest/gtest.h>

namespace sorvane {

TEST(SplitLines, BreaksAtEverySemicolon) {
  using V = std::vector<std::string>;
  EXPECT_EQ(splitLines("Practice;without rhythm"), (V{"Practice", "without rhythm"}));
  EXPECT_EQ(splitLines("Quit"), (V{"Quit"}));
  EXPECT_EQ(splitLines(""), (V{""}));
  EXPECT_EQ(splitLines("a;"), (V{"a", ""}));
  EXPECT_EQ(splitLines(";;b"), (V{"", "", "b"}));
}

TEST(Utf8, DecodesGreekAndSurvivesBrokenBytes) {
  std::string greek = "\xce\xb1\xce\xb2\xce\xb3";  // alpha beta gamma
  EXPECT_EQ(utf8Length(greek), 3u);
  size_t pos = 0;
  EXPECT_EQ(nextCodePoint(greek, pos), U'\u03b1');
  EXPECT_EQ(pos, 2u);
  std::string extended = "\xe1\xbc\x80";  // U+1F00 from the Greek extended block
  pos = 0;
  EXPECT_EQ(nextCodePoint(extended, pos), U'\u1f00');

  std::string truncated = "a\xce";  // lead byte at the end
  EXPECT_EQ(utf8Length(truncated), 2u);
  pos = 1;
  EXPECT_EQ(nextCodePoint(truncated, pos), U'\ufffd');
  EXPECT_EQ(pos, 2u);
  std::string badContinuation = "\xe1\x41\x42";
  EXPECT_EQ(utf8Length(badContinuation), 3u);
}

}  // namespace sorvane

#include "platform/graphics.h"
#include "support/fake_graphics.h"

namespace sorvane {
namespace {

// Every byte is 10 px wide, lines are 20 px apart and capitals 14 px high.
RecordingGraphics textGraphics() { return RecordingGraphics(800, 600, FixedMetrics{10.0f, 14.0f, 20.0f, {}}); }

TEST(DrawCentredLines, CentresEachLineAndTheBlock) {
  RecordingGraphics g = textGraphics();
  drawCentredLines(g, FontSize::Small, "Practice;rhythm", 400, 300);
  ASSERT_EQ(g.calls.size(), 2u);
  EXPECT_EQ(g.calls[0].text, "Practice");
  EXPECT_FLOAT_EQ(g.calls[0].x, 360);  // 80 px wide
  EXPECT_FLOAT_EQ(g.calls[1].x, 370);  // 60 px wide
  EXPECT_FLOAT_EQ(g.calls[0].y, 300 - 10 + 7);
  EXPECT_FLOAT_EQ(g.calls[1].y, 300 + 10 + 7);

  g.calls.clear();
  drawCentredLines(g, FontSize::Small, "Quit", 400, 300);
  ASSERT_EQ(g.calls.size(), 1u);
  EXPECT_FLOAT_EQ(g.calls[0].y, 307);  // capital centred on cy
}

}  // namespace
}  // namespace sorvane
