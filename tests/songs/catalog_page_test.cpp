#include "songs/catalog_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace sorvane {
namespace {

struct PageFixture : ::testing::Test {
  std::string dir = ::testing::TempDir() + "/catalog_page";
  ManualClock clock{1'000'000};
  UiContext ctx;
  uint32_t dwell = 1'000'000, alive = 300'000;
  SongCatalog catalog{dir};
  CatalogLook look;

  void SetUp() override {
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/Folk").c_str(), 0755);
    std::ofstream(dir + "/2-Ode.csv") << "";
    std::ofstream(dir + "/Folk/song.csv") << "";
    ctx.clock = &clock;
    look.dwellTime = &dwell;
    look.aliveTime = &alive;
  }
  // A click on a button, as the frame loop delivers it.
  CatalogPage::Event click(CatalogPage& page, const DwellButton& b) {
    ctx.mouse = b.pixelCentre(ctx.windowWidth, ctx.windowHeight);
    ctx.gazePoint = ctx.mouse;
    ctx.mouseClicked = true;
    CatalogPage::Event e = page.update(ctx);
    ctx.mouseClicked = false;
    for (int i = 0; i < 3 && e == CatalogPage::Event::None; ++i) {
      clock.advanceMillis(33);
      e = page.update(ctx);
    }
    return e;
  }
};

TEST_F(PageFixture, ButtonsFollowTheCatalogAndItsSelection) {
  CatalogPage page(catalog, look);
  page.build(dir, ctx);
  ASSERT_EQ(page.entryButtons().size(), 2u);
  EXPECT_EQ(page.entryButtons()[0].fullText, "Ode");
  EXPECT_EQ(page.entryButtons()[0].starCount, 2);
  EXPECT_EQ(page.entryButtons()[1].fullText, "Folk/");
  EXPECT_TRUE(page.playFreeButton().selected);

  EXPECT_EQ(click(page, page.entryButtons()[1]), CatalogPage::Event::EntrySelected);
  EXPECT_EQ(catalog.selectedIndex(), 1);
  EXPECT_TRUE(page.entryButtons()[1].selected);
  EXPECT_FALSE(page.entryButtons()[0].selected);
  EXPECT_FALSE(page.playFreeButton().selected);

  EXPECT_EQ(page.select(ctx), SongCatalog::Action::EnteredFolder);
  ASSERT_EQ(page.entryButtons().size(), 1u);
  EXPECT_EQ(page.entryButtons()[0].fullText, "song");
  EXPECT_TRUE(page.back(ctx));
  EXPECT_EQ(page.entryButtons().size(), 2u);

  click(page, page.entryButtons()[0]);
  EXPECT_EQ(click(page, page.playFreeButton()), CatalogPage::Event::PlayFreeSelected);
  EXPECT_TRUE(page.playFreeButton().selected);
  EXPECT_FALSE(page.entryButtons()[0].selected);
}

}  // namespace
}  // namespace sorvane
