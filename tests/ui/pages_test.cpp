// The pages' own rules on a manual clock: two-step confirmations and their
// timeouts, the advanced page's stepper arithmetic, the instrument grid.
#include <gtest/gtest.h>

#include "support/fake_graphics.h"
#include "ui/advanced_page.h"
#include "ui/main_screen.h"
#include "ui/options_page.h"
#include "ui_fixture.h"

namespace sorvane {
namespace {

class PagesTest : public UiTest {
 protected:
  // The look pairs the fixture's dwell and alive times with the normal and ring colours. Controls
  // are drawn on the shared recording graphics g.
  ControlFactory factory() {
    return ControlFactory(g, ctx, ButtonLook{&dwell, &alive, Color(36, 90, 90), Color(91, 222, 224)}, "icons/");
  }
  // One frame with a left click at the button's centre.
  template <typename PageT>
  void clickOn(PageT& page, const DwellButton& b, CommandList& out) {
    // One 33 ms frame with a click at the button's pixel centre and gaze parked off-screen, so
    // only the click acts.
    clock.advanceMillis(33);
    ctx.mouse = b.pixelCentre(ctx.windowWidth, ctx.windowHeight);
    ctx.gazePoint = {-100, -100};
    ctx.mouseClicked = true;
    page.update(ctx, out);
    ctx.mouseClicked = false;
  }
  template <typename PageT>
  void idle(PageT& page, int ms, CommandList& out) {
    // Input-free frames of 100 ms; ms rounds up to a multiple of 100.
    for (int t = 0; t < ms; t += 100) {
      clock.advanceMillis(100);
      page.update(ctx, out);
    }
  }
  // Counts over the whole list, so results accumulate across clicks in one test.
  static int count(const CommandList& l, CommandKind kind) {
    int n = 0;
    for (const Command& c : l.commands) n += c.kind == kind;
    return n;
  }

  RecordingGraphics g;
};

TEST_F(PagesTest, HideButtonsAsksOnceMoreAndForgetsAfterFiveSeconds) {
  MainScreen screen;
  screen.setup(factory(), {}, {}, params.record);
  // The hide button is offered only with this flag set.
  screen.state.hideButtonsOffered = true;
  CommandList out;

  clickOn(screen, screen.hideButton(), out);
  EXPECT_EQ(screen.hideButton().label, "Are you sure?");
  EXPECT_FALSE(screen.buttonsHidden());
  // 5100 ms without a second click lets the question lapse back to the plain label.
  idle(screen, 5100, out);
  EXPECT_EQ(screen.hideButton().label, "Hide Buttons") << "the question lapses";

  clickOn(screen, screen.hideButton(), out);
  // A second click 4000 ms after the first is inside the five seconds and hides the buttons.
  idle(screen, 4000, out);
  clickOn(screen, screen.hideButton(), out);
  EXPECT_TRUE(screen.buttonsHidden());
  EXPECT_TRUE(screen.hideButton().selected);
  EXPECT_EQ(screen.hideButton().label, "Show Buttons");
  // Only "Show Buttons", "Mute" and the octave buttons remain; they moved
  // right, one above and one below the rest area at half the height.
  clickOn(screen, screen.catalogButton(), out);
  EXPECT_FLOAT_EQ(screen.octaveUp().centreX, 0.95f);
  EXPECT_FLOAT_EQ(screen.octaveUp().centreY, 0.3f);
  clickOn(screen, screen.catalogButton(), out);
  // Zero across both catalog clicks, since out collected commands from all of them.
  EXPECT_EQ(count(out, CommandKind::OpenPage), 0) << "the catalog button is hidden";
}

TEST_F(PagesTest, OctaveButtonsPostTheirStepAndFollowTheParametersPage) {
  MainScreen screen;
  screen.setup(factory(), {}, {}, params.record);
  CommandList out;
  clickOn(screen, screen.octaveUp(), out);
  ASSERT_EQ(count(out, CommandKind::OctaveStep), 1);
  EXPECT_EQ(out.commands.back().value, 1);
  EXPECT_FALSE(screen.parametersOpen());
}

TEST_F(PagesTest, FactoryResetNeedsASecondFiringWithinFiveSeconds) {
  AdvancedPage page;
  page.setup(factory(), AdvancedPageSetup{}, params.record);
  CommandList out;

  clickOn(page, page.factoryReset, out);
  EXPECT_TRUE(page.factoryReset.selected);
  EXPECT_EQ(page.factoryReset.label, "one more time\nto factory Reset");
  // Waiting past five seconds undoes the first firing: the button is deselected and its label
  // restored.
  idle(page, 5100, out);
  EXPECT_FALSE(page.factoryReset.selected);
  EXPECT_EQ(page.factoryReset.label, "Factory Reset");
  EXPECT_EQ(count(out, CommandKind::FactoryReset), 0) << "waiting resets nothing";

  clickOn(page, page.factoryReset, out);
  idle(page, 3000, out);
  // A second firing 3000 ms after the first posts one FactoryReset and returns the button to its
  // plain state.
  clickOn(page, page.factoryReset, out);
  EXPECT_EQ(count(out, CommandKind::FactoryReset), 1);
  EXPECT_EQ(page.factoryReset.label, "Factory Reset");
  EXPECT_FALSE(page.factoryReset.selected);
}

TEST_F(PagesTest, BufferSizeDoublesAndHalvesWithinItsRange) {
  const struct {
    int from, direction, to;
  } cases[] = {{512, 1, 1024}, {512, -1, 256}, {1024, 1, 1024}, {16, -1, 16}, {24, -1, 16}, {600, 1, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.direction > 0 ? " plus" : " minus"));
    EXPECT_EQ(stepBufferSize(c.from, c.direction), c.to);
  }
  AdvancedPage page;
  page.setup(factory(), AdvancedPageSetup{}, params.record);
  CommandList out;
  clickOn(page, page.bufferSize.plus, out);
  ASSERT_EQ(count(out, CommandKind::BufferSizeSet), 1);
  // The command carries the new buffer size as its value.
  EXPECT_EQ(out.commands.back().value, 1024);
}

TEST_F(PagesTest, RadiusSteppersKeepTwoStepsApart) {
  // coupledInner keeps inner at most outer - 2 (10 with 11 gives 9). coupledOuter keeps outer at
  // least inner + 2 (7 with 6 gives 8).
  EXPECT_EQ(coupledInner(10, 11), 9);
  EXPECT_EQ(coupledInner(8, 11), 8);
  EXPECT_EQ(coupledOuter(7, 6), 8);
  EXPECT_EQ(coupledOuter(12, 6), 12);

  AdvancedPage page;
  page.setup(factory(), AdvancedPageSetup{}, params.record);  // inner 6, outer 11
  CommandList out;
  for (int i = 0; i < 5; ++i) {
    clickOn(page, page.inner.plus, out);
    idle(page, 200, out);
  }
  // Five presses from 6 would reach 11, but outer 11 holds inner at 9.
  EXPECT_EQ(page.inner.value, 9) << "pushed past outer - 2, it moves back";
  // The record stores the stepper value divided by ten.
  EXPECT_FLOAT_EQ(params.record.innerRadiusFactor, 0.9f);
  EXPECT_TRUE(page.radiusPreview(clock.millis()));
  // The preview lasts kRadiusPreviewMs after the last change and ends exactly then.
  clock.advanceMillis(AdvancedPage::kRadiusPreviewMs);
  EXPECT_FALSE(page.radiusPreview(clock.millis()));
}

TEST_F(PagesTest, AdvancedTogglesWriteTheRecordAndNotationCycles) {
  AdvancedPage page;
  page.setup(factory(), AdvancedPageSetup{}, params.record);
  CommandList out;
  clickOn(page, page.dwellNotes, out);
  EXPECT_TRUE(params.record.dwellTimeForNotes);
  const int before = params.record.notation;
  clickOn(page, page.notation.button, out);
  // Notation cycles through three values and wraps to 0.
  EXPECT_EQ(params.record.notation, (before + 1) % 3);
  clickOn(page, page.dwell.plus, out);
  EXPECT_EQ(params.record.dwellTime, 11);
  // Each of the three changes posts one ParametersChanged.
  EXPECT_EQ(count(out, CommandKind::ParametersChanged), 3);
}

TEST_F(PagesTest, MidiOutLockedByTheStartFlagAndSwapsTheAudioControls) {
  AdvancedPageSetup s;
  s.midiAtStart = true;
  s.audioDevices = {"one", "two"};
  AdvancedPage page;
  page.setup(factory(), s, params.record);
  CommandList out;
  clickOn(page, page.midiOut, out);
  // With midiAtStart set, midiOut stays selected when fired.
  EXPECT_TRUE(page.midiOut.selected) << "locked on";
  clickOn(page, page.audioDevices.buttons[1], out);
  EXPECT_EQ(count(out, CommandKind::AudioDeviceChosen), 0) << "audio controls are not offered";
}

TEST_F(PagesTest, InstrumentGridPlacesEntriesOnASquare) {
  const GridPlace p = instrumentGridPlace(5, 10);
  // n is the side of the square grid: 10 entries need 4, 9 fit in 3, 1 needs 1. Entry 5 on a 4
  // grid is column 1, row 1.
  EXPECT_EQ(p.n, 4);
  EXPECT_EQ(p.column, 1);
  EXPECT_EQ(p.row, 1);
  EXPECT_FLOAT_EQ(p.x, 0.225f);
  EXPECT_FLOAT_EQ(p.y, 0.3875f);
  EXPECT_FLOAT_EQ(p.size, 0.12f);
  EXPECT_EQ(instrumentGridPlace(0, 9).n, 3);
  EXPECT_EQ(instrumentGridPlace(0, 1).n, 1);
}

TEST_F(PagesTest, OptionsGridMarksWideInstrumentsAndPostsTheChoice) {
  // A flute (60 to 96) and an entry with the default range (21 to 108).
  InstrumentCatalog catalog;
  ASSERT_TRUE(catalog.load(std::string(SORVANE_TEST_DATA) + "/catalog/", {}));
  MainScreen screen;
  screen.setup(factory(), {}, {}, params.record);
  OptionsPage page;
  page.setup(factory(), catalog, false, false, params.record, screen);
  ASSERT_EQ(page.grid.size(), 2u);
  EXPECT_FALSE(page.grid[0].doubleRing);
  // The entry with the wide default range gets the double ring and the flute does not.
  EXPECT_TRUE(page.grid[1].doubleRing);
  EXPECT_EQ(page.grid[0].label, "Flute");
  CommandList out;
  clickOn(page, page.grid[1], out);
  ASSERT_EQ(count(out, CommandKind::SelectInstrument), 1);
  // SelectInstrument carries the catalog index of the chosen entry.
  EXPECT_EQ(out.commands.back().value, 1);
  clickOn(page, page.reverb, out);
  EXPECT_TRUE(params.record.reverb);
  clickOn(page, page.select, out);
  EXPECT_EQ(count(out, CommandKind::ConfirmOptions), 1);
}

// Twenty instruments: fourteen a page on a 4 x 4 grid; "next" shows the
// rest, whose entries then fire, and choosing one shows its page.
TEST_F(PagesTest, ALongInstrumentGridPagesWithPreviousAndNext) {
  InstrumentCatalog catalog;
  std::string xml = "<instruments>";
  for (int i = 0; i < 20; ++i) xml += "<sound><name>I" + std::to_string(i) + "</name><soundfont>piano.sfz</soundfont></sound>";
  xml += "</instruments>";
  ASSERT_TRUE(catalog.loadXmlText(xml, std::string(SORVANE_TEST_DATA) + "/catalog/", "sounds.xml", {}));
  ASSERT_EQ(catalog.size(), 20);
  EXPECT_EQ(instrumentGridPlace(16, 20).n, 4);
  // Entry 16 is 16 - 14 = 2 cells into the second page.
  EXPECT_EQ(instrumentGridPlace(16, 20).column, 2);  // cell 2 of page 1
  EXPECT_FLOAT_EQ(instrumentGridPlace(16, 20).size, 0.12f);
  MainScreen screen;
  screen.setup(factory(), {}, {}, params.record);
  OptionsPage page;
  page.setup(factory(), catalog, false, false, params.record, screen);
  ASSERT_TRUE(page.paged());
  CommandList out;
  // Entry 16 shares a cell with entry 2, and the first page is showing, so the click selects entry
  // 2.
  clickOn(page, page.grid[16], out);  // its place shows entry 2 on the first page
  ASSERT_EQ(count(out, CommandKind::SelectInstrument), 1);
  EXPECT_EQ(out.commands.back().value, 2);
  clickOn(page, page.next, out);
  EXPECT_EQ(page.page(), 1);
  // The next button's place holds no entry, so the selection count is unchanged.
  EXPECT_EQ(count(out, CommandKind::SelectInstrument), 1) << "next lies on no entry";
  clickOn(page, page.grid[16], out);
  ASSERT_EQ(count(out, CommandKind::SelectInstrument), 2);
  EXPECT_EQ(out.commands.back().value, 16);
  clickOn(page, page.previous, out);
  EXPECT_EQ(page.page(), 0);
  // Choosing entry 19 switches to the page that shows it.
  page.selectEntry(19);
  EXPECT_EQ(page.page(), 1);
}

}  // namespace
}  // namespace sorvane
