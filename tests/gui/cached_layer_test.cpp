// The cached layer in the real OpenGL drawing: a frame that shows kept
// pixels looks exactly as drawing it would, whatever changed since they
// were kept, and what was drawn before the layer is never covered.

#include <gtest/gtest.h>

#include <functional>

#include "gl_fixture.h"
#include "instrument/instrument_view.h"
#include "instrument/note_layout.h"
#include "instrument/note_selection.h"
#include "instrument/recording_player.h"
#include "platform/clock.h"
#include "settings/scales_file.h"

namespace sorvane {
namespace {

using LayerResult = GlGraphics::LayerResult;

// Every check draws the same calls twice, once directly and once inside the cached layer, and
// compares the read-back RGBA, so any pixel the layer changes makes them unequal.
class CachedLayerTest : public GlTest {
 protected:
  // One frame: a clear, then `draw` as a cached layer or directly.
  Image frame(const std::function<void(Graphics&)>& draw, bool cached, Color background = Color(0, 0, 0)) {
    g_->beginFrame(kW, kH);
    // The clear comes before beginCachedLayer, so it lies outside the layer yet is drawn in every
    // frame.
    g_->clear(background);
    if (cached) g_->beginCachedLayer();
    draw(*g_);
    if (cached) g_->endCachedLayer();
    return g_->readFrame();
  }
  // The frame through the layer must equal the frame drawn directly.
  void expectSameAsDrawn(const std::function<void(Graphics&)>& draw, LayerResult expected,
                         Color background = Color(0, 0, 0)) {
    // The direct frame opens no layer, so the result checked next belongs to the layered frame
    // alone.
    const Image direct = frame(draw, false, background);
    const Image viaLayer = frame(draw, true, background);
    EXPECT_EQ(g_->lastLayerResult(), expected);
    EXPECT_TRUE(viaLayer.rgba() == direct.rgba()) << "the layer's pixels differ from drawing";
  }
};

// Each field feeds one drawing call in drawScene, so changing a field changes the arguments of
// that call only.
struct Scene {
  Color colour{200, 40, 40};
  float x = 40;
  bool outline = false;
  std::string text = "Do Re";
};

void drawScene(Graphics& g, const Scene& s) {
  g.setColor(s.colour);
  // With outline set, the polygon is drawn as a 4-wide outline instead of filled, which changes
  // that call's state.
  g.setFill(!s.outline);
  g.setLineWidth(4);
  g.polygon({{s.x, 20}, {s.x + 80, 20}, {s.x + 80, 100}, {s.x + 40, 60}, {s.x, 100}});
  g.setFill(true);
  g.setColor(Color(255, 255, 255));
  g.circle(200, 150, 30);
  // Text needs fonts, so any test using drawScene loads them first.
  g.text(FontSize::Medium, s.text, 20, 200);
}

TEST_F(CachedLayerTest, KeptPixelsAreShownOnlyWhileTheCallsAreTheSame) {
  std::string error;
  ASSERT_TRUE(g_->loadFonts(fontPath(), kH, &error)) << error;
  const Scene base;
  frame([&](Graphics& g) { drawScene(g, base); }, true);
  // The first layered frame has nothing kept to compare with, so its calls and pixels are stored.
  EXPECT_EQ(g_->lastLayerResult(), LayerResult::Stored);
  expectSameAsDrawn([&](Graphics& g) { drawScene(g, base); }, LayerResult::Reused);

  const std::vector<std::pair<const char*, std::function<void(Scene&)>>> changes{
      {"colour", [](Scene& s) { s.colour = Color(40, 200, 40); }},
      {"position", [](Scene& s) { s.x = 60; }},
      {"outline", [](Scene& s) { s.outline = true; }},
      {"text", [](Scene& s) { s.text = "Mi Fa"; }},
  };
  // Base drawn directly, used to prove that each change really alters the pixels and so cannot
  // pass by reusing the kept ones.
  const Image before = frame([&](Graphics& g) { drawScene(g, base); }, false);
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    Scene changed;
    change(changed);
    // The base is stored again each time, so every change is compared with the base and not with
    // the previous change.
    frame([&](Graphics& g) { drawScene(g, base); }, true);  // the base is kept
    expectSameAsDrawn([&](Graphics& g) { drawScene(g, changed); }, LayerResult::Stored);
    EXPECT_FALSE(frame([&](Graphics& g) { drawScene(g, changed); }, false).rgba() == before.rgba());
  }

  SCOPED_TRACE("the clear before the layer, then fonts of another size");
  // Only the clear colour differs from the kept frame, and that alone forces a new store.
  expectSameAsDrawn([&](Graphics& g) { drawScene(g, base); }, LayerResult::Stored, Color(0, 0, 90));
  ASSERT_TRUE(g_->loadFonts(fontPath(), 2 * kH, &error)) << error;
  // Same clear but fonts loaded at twice the size: the identical calls must still store anew.
  expectSameAsDrawn([&](Graphics& g) { drawScene(g, base); }, LayerResult::Stored, Color(0, 0, 90));
}

// With anything drawn before the layer in the frame, the layer reports Drawn both times, and the
// pixels show both the second mark's blue and the layer's red.
TEST_F(CachedLayerTest, WhatWasDrawnBeforeTheLayerIsNotCovered) {
  const auto withMarkBefore = [&](Color mark) {
    g_->beginFrame(kW, kH);
    g_->clear(Color(0, 0, 0));
    g_->setColor(mark);
    g_->rect(0, 0, 20, 20);
    g_->beginCachedLayer();
    g_->setColor(Color(255, 0, 0));
    g_->rect(100, 100, 50, 50);
    g_->endCachedLayer();
    return g_->readFrame();
  };
  withMarkBefore(Color(0, 255, 0));
  EXPECT_EQ(g_->lastLayerResult(), LayerResult::Drawn);
  const Image second = withMarkBefore(Color(0, 0, 255));
  EXPECT_EQ(g_->lastLayerResult(), LayerResult::Drawn);
  EXPECT_EQ(second.pixel(10, 10)[2], 255);
  EXPECT_EQ(second.pixel(120, 120)[0], 255);
}

TEST_F(CachedLayerTest, StateSetBeforeTheLayerCounts) {
  // The colours come in pairs, so the second frame of each pair repeats the first; it ends Reused,
  // and every frame shows the colour set before the layer.
  for (const Color c : {Color(255, 0, 0), Color(255, 0, 0), Color(0, 255, 0), Color(0, 255, 0)}) {
    g_->beginFrame(kW, kH);
    g_->clear(Color(0, 0, 0));
    g_->setColor(c);
    g_->beginCachedLayer();
    g_->rect(100, 100, 50, 50);  // in the colour set before the layer
    g_->endCachedLayer();
    const Image f = g_->readFrame();
    EXPECT_EQ(Color(f.pixel(120, 120)[0], f.pixel(120, 120)[1], f.pixel(120, 120)[2]), c);
  }
  EXPECT_EQ(g_->lastLayerResult(), LayerResult::Reused);
}

// The keyboard as the program draws it: whatever it shows that changes
// (the sounding key, colours, keys in use, the unscored background, the
// window size) must show at once, never the kept keyboard.
TEST_F(CachedLayerTest, TheKeptKeyboardFollowsEveryChange) {
  std::string error;
  ASSERT_TRUE(g_->loadFonts(fontPath(), kH, &error)) << error;
  ManualClock clock;
  NoteLayout layout;
  RecordingPlayer player;
  NoteSelector selector(clock, layout, player);
  InstrumentView view(layout, selector);
  layout.resetFreePlay(expandOffsets({0, 2, 4, 5, 7, 9, 11}), 4, 12, 0);
  layout.computeGeometry(kW, kH);
  InstrumentViewState s;
  s.notation = Notation::DoReMi;
  // Background and keyboard go into one layer, as the program draws them.
  const auto keyboard = [&](Graphics& g) {
    view.drawBackground(g, s);
    view.drawKeyboard(g, s);
  };
  frame(keyboard, true);
  expectSameAsDrawn(keyboard, LayerResult::Reused);

  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"the gaze enters key 3", [&] {
         const Point p = layout.keyPoint(3);
         // The clock moves on before the gaze point is given to the selector.
         clock.advanceMillis(100);
         selector.selectNotes(p.x, p.y);
       }},
      {"a note colour", [&] { s.colours.pitch[4] = Color(10, 20, 30); }},
      {"keys not in use hidden", [&] {
         s.hideNotUsedNotes = true;
         // Keys from index 4 on are marked unused, so hiding them changes the drawing.
         for (size_t k = 4; k < layout.keyUsed.size(); ++k) layout.keyUsed[k] = false;
       }},
      {"unscored", [&] { s.unscoredNow = true; }},
      {"another size", [&] { layout.computeGeometry(kW - 40, kH); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // The keyboard is stored before each change, so after the change the layer must store again
    // and must not show these kept pixels.
    const Image kept = frame(keyboard, true);
    change();
    expectSameAsDrawn(keyboard, LayerResult::Stored);
    EXPECT_FALSE(frame(keyboard, false).rgba() == kept.rgba()) << "the change shows on screen";
  }
}

}  // namespace
}  // namespace sorvane
