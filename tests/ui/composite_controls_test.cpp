/*
 * Exercises the composite controls built from dwell buttons on a 1600 by 900 test window.
 * ButtonGroup placement depends on count and direction, and its radio or independent selection is
 * checked. ValueStepper bounds, wrap and rounding are checked, as are CycleButton's option
 * stepping and its lock, and the scale list's ordering. Selection changes are injected with
 * selectAndFire and only take effect at the next update. Each frame() advances the clock and
 * removes gaze and click input first.
 */
#include <gtest/gtest.h>

#include "support/fake_graphics.h"
#include "ui/button_group.h"
#include "ui/cycle_button.h"
#include "ui/value_stepper.h"
#include "ui_fixture.h"

namespace sorvane {
namespace {

// 0.64, the width fraction a row of length 0.36 covers: lengths are counted in window heights, and
// 1.778 is about 1600 / 900.
constexpr float kRow = 0.36f * 1.778f;

class CompositeTest : public UiTest {
 protected:
  // Returned by value, so the group receives a freshly set-up button for each text.
  DwellButton make(const std::string& text) {
    DwellButton b;
    b.setup(setupFor(text), ctx);
    return b;
  }
  // Gaze is parked off-screen and the click cleared, so the update that follows sees only what
  // selectAndFire queued.
  void frame() {
    clock.advanceMillis(33);
    ctx.gazePoint = Point{-100, -100};
    ctx.mouseClicked = false;
  }
};

TEST_F(CompositeTest, GroupLayoutFollowsCountAndCap) {
  // Column of 12 over length 1: slots of 1/12, centres half a slot in at 1/24 and 3/24, size 0.97
  // of half a slot. With 3 buttons, 1/6 would exceed the 0.11 cap, so centres sit at 0.11 and
  // 0.33. In the row, kRow * 0.5625 gives back 0.36, so centres fall 0.06 and 0.18 past 0.63.
  const struct {
    int count;
    bool vertical;
    float length;
    float size;
    float firstX, firstY, secondX, secondY;
  } cases[] = {
      {12, true, 1.0f, 0.97f / 24, 0.93f, 1.0f / 24, 0.93f, 3.0f / 24},
      {3, true, 1.0f, 0.97f * 0.11f, 0.93f, 0.11f, 0.93f, 0.33f},
      // A row of length 0.36 spans 0.64 of the width: a = 0.64 / 3 / 2.
      {3, false, 0.36f, 0.97f * kRow / 6, 0.63f + kRow / 6 * 0.5625f, 0.38f, 0.63f + kRow / 2 * 0.5625f, 0.38f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    ButtonGroup g;
    g.init(c.vertical ? 0.93f : 0.63f, c.vertical ? 0.0f : 0.38f, c.length, c.vertical, true);
    for (int i = 0; i < c.count; ++i) g.add(make("b" + std::to_string(i)), ctx);
    EXPECT_NEAR(g.buttons[0].size, c.size, 1e-5);
    // The radius is the size times the 900 px window height.
    EXPECT_NEAR(g.buttons[0].radius, c.size * 900, 1e-2);
    EXPECT_NEAR(g.buttons[0].centreX, c.firstX, 1e-5);
    EXPECT_NEAR(g.buttons[0].centreY, c.firstY, 1e-5);
    EXPECT_NEAR(g.buttons[1].centreX, c.secondX, 1e-5);
    EXPECT_NEAR(g.buttons[1].centreY, c.secondY, 1e-5);
  }
}

TEST_F(CompositeTest, FirstButtonAddedIsSelectedAndRadioSelectionMoves) {
  ButtonGroup g;
  g.init(0.93f, 0.0f, 1.0f, true, false);
  g.add(make("Major"), ctx);
  g.add(make("Minor"), ctx);
  g.add(make("Blues"), ctx);
  EXPECT_EQ(g.selectedIndex, 0);
  EXPECT_TRUE(g.buttons[0].selected);
  EXPECT_FALSE(g.buttons[1].selected);

  // Only marks the button; the group moves its selection when it sees the firing in update.
  g.buttons[2].selectAndFire(true);
  frame();
  g.update(ctx);
  EXPECT_TRUE(g.changed);
  EXPECT_EQ(g.selectedIndex, 2);
  EXPECT_FALSE(g.buttons[0].selected);
  EXPECT_TRUE(g.buttons[2].selected);
  frame();
  g.update(ctx);
  EXPECT_FALSE(g.changed) << "changed lasts one update";
}

TEST_F(CompositeTest, IndependentGroupKeepsSeveralOn) {
  ButtonGroup g;
  g.init(0.5f, 0.5f, 0.5f, false, false);
  // With independent set, selectedIndex stays at the first button even though a second one turns
  // on.
  g.independent = true;
  g.add(make("cc;Aftertouch"), ctx);
  g.add(make("cc7"), ctx);
  g.buttons[1].selectAndFire(true);
  frame();
  g.update(ctx);
  EXPECT_TRUE(g.changed);
  EXPECT_TRUE(g.buttons[0].selected);
  EXPECT_TRUE(g.buttons[1].selected);
  EXPECT_EQ(g.selectedIndex, 0);
}

// A column's guide lines stand 0.065 of the width either side of its x and run the full height. A
// row's top line lies 0.115 of the height above its y.
TEST_F(CompositeTest, FramedGroupDrawsGuideLines) {
  ButtonGroup column;
  column.init(0.93f, 0.0f, 1.0f, true, true);
  column.add(make("a"), ctx);
  RecordingGraphics g(1600, 900);
  column.draw(g, ctx);
  auto lines = g.of("line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].color, Color(100, 100, 100));
  EXPECT_FLOAT_EQ(lines[0].x, (0.93f - 0.065f) * 1600);
  EXPECT_FLOAT_EQ(lines[1].x, (0.93f + 0.065f) * 1600);
  // For a line, h holds the end y, so the column line reaches 900 px.
  EXPECT_FLOAT_EQ(lines[0].h, 900.0f);

  ButtonGroup row;
  row.init(0.63f, 0.38f, 0.36f, false, true);
  row.add(make("a"), ctx);
  RecordingGraphics g2(1600, 900);
  row.draw(g2, ctx);
  lines = g2.of("line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[0].y, (0.38f - 0.115f) * 900);
  // w holds the line's end x: 0.63 + 0.36 = 0.99 of the width.
  EXPECT_NEAR(lines[0].w, (0.63f + kRow * 0.5625f) * 1600, 1e-2);
}

class StepperTest : public CompositeTest {
 protected:
  // Value 5 in 0..6, one step below the maximum, so the first plus press reaches the bound.
  void SetUp() override {
    ValueStepperSetup s;
    s.value = 5;
    s.minimum = 0;
    s.maximum = 6;
    s.plusX = 0.14f;
    s.plusY = 0.82f;
    s.minusX = 0.05f;
    s.minusY = 0.82f;
    s.dwellTime = &dwell;
    s.aliveTime = &alive;
    s.caption = "first note";
    stepper.init(s, ctx);
  }
  // selectAndFire(false) queues a firing without sound; one frame and update are needed before the
  // stepper sees it.
  void press(DwellButton& b) {
    b.selectAndFire(false);
    frame();
    stepper.update(ctx);
  }
  ValueStepper stepper;
};

TEST_F(StepperTest, BoundsAndWrap) {
  // The plus label is the caption followed by "+".
  EXPECT_EQ(stepper.plus.label, "first note+");
  EXPECT_TRUE(stepper.plus.momentary);
  press(stepper.plus);
  EXPECT_EQ(stepper.value, 6);
  EXPECT_TRUE(stepper.changed);
  press(stepper.plus);
  EXPECT_EQ(stepper.value, 6) << "stays at the maximum";
  // With wrap on, plus at the maximum goes to the minimum and minus at the minimum goes to the
  // maximum.
  stepper.wrap = true;
  press(stepper.plus);
  EXPECT_EQ(stepper.value, 0);
  press(stepper.minus);
  EXPECT_EQ(stepper.value, 6);
  stepper.wrap = false;
  stepper.value = 0;
  press(stepper.minus);
  EXPECT_EQ(stepper.value, 0);
  frame();
  stepper.update(ctx);
  EXPECT_FALSE(stepper.changed);
}

TEST_F(StepperTest, SetValueRoundsClampsAndReportsAtNextUpdate) {
  // 3.6 rounds to 4 while exactValue keeps 3.6. changed appears only at the next update. 7.6 and
  // -3 clamp to 6 and 0.
  stepper.setValue(3.6f);
  EXPECT_EQ(stepper.value, 4);
  EXPECT_FLOAT_EQ(stepper.exactValue, 3.6f);
  EXPECT_FALSE(stepper.changed);
  frame();
  stepper.update(ctx);
  EXPECT_TRUE(stepper.changed);
  stepper.setValue(7.6f);
  EXPECT_EQ(stepper.value, 6);
  stepper.setValue(-3.0f);
  EXPECT_EQ(stepper.value, 0);
}

TEST_F(StepperTest, DisabledStepperNeitherUpdatesNorDraws) {
  stepper.disabled = true;
  stepper.plus.selectAndFire(false);
  frame();
  stepper.update(ctx);
  EXPECT_EQ(stepper.value, 5);
  RecordingGraphics g(1600, 900);
  stepper.draw(g, ctx);
  EXPECT_TRUE(g.calls.empty());
}

TEST_F(StepperTest, DrawsCaptionAndValueBetweenTheButtons) {
  RecordingGraphics g(1600, 900);
  stepper.draw(g, ctx);
  const auto texts = g.of("text");
  // Draw order: the two button labels first, then the caption 20 px above the buttons' y and the
  // value at their y.
  ASSERT_EQ(texts.size(), 2u + 2u) << "each button's label, the caption and the value";
  EXPECT_EQ(texts[2].text, "first note");
  EXPECT_FLOAT_EQ(texts[2].y, 0.82f * 900 - 20);
  EXPECT_EQ(texts[3].text, "5");
  EXPECT_FLOAT_EQ(texts[3].y, 0.82f * 900);
  // 0.095 is midway between the minus button at 0.05 and the plus button at 0.14.
  EXPECT_FLOAT_EQ(texts[3].x, 0.095f * 1600 - 5);
}

TEST_F(CompositeTest, CycleButtonStepsThroughOptionsAndLocksByFirstOption) {
  CycleButtonSetup s;
  s.options = {"Notation;OFF", "Notation;DoReMi", "Notation;ABC"};
  s.dwellTime = &dwell;
  s.aliveTime = &alive;
  CycleButton c;
  c.init(s, ctx);
  // Index 0 before any firing; three firings give 1, 2, then wrap back to 0.
  std::vector<int> seen{c.optionIndex};
  for (int i = 0; i < 3; ++i) {
    c.button.selectAndFire(false);
    frame();
    c.update(ctx);
    EXPECT_TRUE(c.changed);
    seen.push_back(c.optionIndex);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));

  RecordingGraphics g(1600, 900);
  c.setIndex(1);
  c.draw(g, ctx);
  // The drawn label splits the option at ';' into two lines.
  EXPECT_EQ(g.texts(), (std::vector<std::string>{"Notation", "DoReMi"}));

  // Once the first option's text is in the persisted names, a fresh init locks the button.
  params.addName("Notation;OFF");
  c.init(s, ctx);
  EXPECT_TRUE(c.button.locked);
}

}  // namespace
}  // namespace sorvane

#include "ui/scale_list.h"

namespace sorvane {
namespace {

TEST_F(CompositeTest, ScaleListHoldsScalesThenChordSets) {
  std::vector<KeyLayout> scales(2);
  scales[0].name = "Major";
  scales[1].name = "Blues";
  std::vector<ChordSet> sets(1);
  sets[0].name = "Triads";
  ButtonGroup g;
  buildScaleList(g, scales, sets, setupFor(""), ctx);
  ASSERT_EQ(g.buttons.size(), 3u);
  EXPECT_EQ(g.buttons[2].name, "Triads");
  EXPECT_TRUE(g.buttons[0].selected);
  EXPECT_FLOAT_EQ(g.buttons[0].centreX, 0.93f);
  // Indices below the scale count (2) are scales; index 2 is chord set 0.
  EXPECT_FALSE(scaleListChoice(1, 2).isChordSet);
  EXPECT_TRUE(scaleListChoice(2, 2).isChordSet);
  EXPECT_EQ(scaleListChoice(2, 2).index, 0);
}

}  // namespace
}  // namespace sorvane
