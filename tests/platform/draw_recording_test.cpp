// Recorded drawing calls: a replay makes the same calls, and any changed
// argument or state makes the recording differ (else a cached layer would
// show stale pixels).

#include "platform/draw_recording.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fake_graphics.h"

namespace sorvane {
namespace {

// The arguments of a sequence using every kind of call, each distinct.
struct Calls {
  Color colour{1, 2, 3, 4};
  bool fill = false;
  float lineWidth = 2.5f;
  int resolution = 30;
  Color background{5, 6, 7};
  float radius = 12;
  std::vector<Point> polygon{{1, 1}, {9, 1}, {5, 8}};
  ImageHandle image{3, 64, 32};
  // The non-ASCII text checks that multibyte text is kept. The "Frere" change differs only in the
  // accented letter.
  std::string text = "Frère";
  FontSize font = FontSize::Large;
  float textY = 34;
};

// Of the calls below, only the nine drawing calls appear on replay. The state setters show up as
// fields of later calls. setFill(true) before rotatedRect checks that state is captured per call.
void drawAll(DrawRecording& r, const Calls& c = {}) {
  r.setColor(c.colour);
  r.setFill(c.fill);
  r.setLineWidth(c.lineWidth);
  r.setCircleResolution(c.resolution);
  r.clear(c.background);
  r.circle(10, 11, c.radius);
  r.line(13, 14, 15, 16);
  r.rect(17, 18, 19, 20);
  r.setFill(true);
  r.rotatedRect(21, 22, 23, 24, 0.5f);
  r.polygon(c.polygon);
  r.arrow(25, 26, 27, 28, 4);
  r.image(c.image, 29, 30, 31, 32);
  r.text(c.font, c.text, 33, c.textY);
}

TEST(DrawRecording, ReplayMakesTheSameCallsInOrder) {
  DrawRecording r;
  drawAll(r);
  RecordingGraphics replayed;
  r.replay(replayed);

  // The four state setters add no calls of their own.
  ASSERT_EQ(replayed.calls.size(), 9u);
  const std::vector<std::string> ops{"clear", "circle", "line", "rect", "rotatedRect",
                                     "polygon", "arrow", "image", "text"};
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(replayed.calls[i].op, ops[i]);
  const DrawCall& circle = replayed.calls[1];
  EXPECT_EQ(circle.color, Color(1, 2, 3, 4));
  EXPECT_FALSE(circle.fill);
  EXPECT_EQ(circle.lineWidth, 2.5f);
  EXPECT_EQ(circle.x, 10);
  EXPECT_EQ(circle.r, 12);
  // clear carries its own colour rather than the current colour.
  EXPECT_EQ(replayed.calls[0].color, Color(5, 6, 7));
  EXPECT_EQ(replayed.calls[3].h, 20);
  EXPECT_TRUE(replayed.calls[4].fill);
  ASSERT_EQ(replayed.calls[5].points.size(), 3u);
  EXPECT_EQ(replayed.calls[5].points[2].y, 8);
  EXPECT_EQ(replayed.calls[7].w, 31);
  EXPECT_EQ(replayed.calls[8].text, "Frère");
  EXPECT_EQ(replayed.calls[8].font, FontSize::Large);
  EXPECT_EQ(replayed.calls[8].y, 34);

  // An empty polygon and empty text are still recorded and replayed.
  DrawRecording empty;
  empty.polygon({});
  empty.text(FontSize::Small, "", 0, 0);
  RecordingGraphics none;
  empty.replay(none);
  ASSERT_EQ(none.calls.size(), 2u);
  EXPECT_TRUE(none.calls[0].points.empty());
}

TEST(DrawRecording, AnyChangeMakesTheRecordingDiffer) {
  DrawRecording base;
  drawAll(base);
  DrawRecording same;
  drawAll(same);
  EXPECT_EQ(base, same);

  // Each change alters one argument. Even circle resolution, which the replay checks above never
  // read, must make the recording differ.
  const std::vector<std::pair<const char*, std::function<void(Calls&)>>> changes{
      {"colour", [](Calls& c) { c.colour.a = 5; }},
      {"fill", [](Calls& c) { c.fill = true; }},
      {"line width", [](Calls& c) { c.lineWidth = 2.0f; }},
      {"circle resolution", [](Calls& c) { c.resolution = 60; }},
      {"clear colour", [](Calls& c) { c.background.b = 8; }},
      {"circle radius", [](Calls& c) { c.radius = 12.5f; }},
      {"polygon point", [](Calls& c) { c.polygon[2].y = 9; }},
      {"polygon length", [](Calls& c) { c.polygon.push_back({1, 1}); }},
      {"image", [](Calls& c) { c.image.id = 4; }},
      {"text", [](Calls& c) { c.text = "Frere"; }},
      {"font", [](Calls& c) { c.font = FontSize::Small; }},
      {"text position", [](Calls& c) { c.textY = 35; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    Calls calls;
    change(calls);
    DrawRecording changed;
    drawAll(changed, calls);
    EXPECT_NE(base, changed);
  }
  DrawRecording context1, context2;
  // context takes raw bytes and a byte count, so one differing int is enough.
  const int a[] = {320, 240}, b[] = {320, 241};
  context1.context(a, sizeof a);
  context2.context(b, sizeof b);
  EXPECT_NE(context1, context2) << "the window size is part of it";
}

}  // namespace
}  // namespace sorvane
