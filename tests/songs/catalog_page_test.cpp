/*
 * Tests the song catalog page, which builds one button per entry of a SongCatalog folder plus a
 * play-free button. It keeps the buttons' selection in step with the catalog's selected index, and
 * enters and leaves folders. The fixture makes a folder with one song file and one subfolder,
 * drives the page with a manual clock, and turns clicks into the events that update returns.
 */
#include "songs/catalog_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace sorvane {
namespace {

struct PageFixture : ::testing::Test {
  std::string dir = ::testing::TempDir() + "/catalog_page";
  // catalog is constructed from dir, which works because members are initialised in declaration
  // order and dir is declared above it; the files themselves are created in SetUp, after the
  // catalog exists.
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
    // The look holds pointers to the fixture's dwell and alive values, which live as long as the
    // fixture.
    look.dwellTime = &dwell;
    look.aliveTime = &alive;
  }
  // A click on a button, as the frame loop delivers it.
  CatalogPage::Event click(CatalogPage& page, const DwellButton& b) {
    // Mouse and gaze both point at the button's centre in window pixels, and the click flag is set
    // for one frame only.
    ctx.mouse = b.pixelCentre(ctx.windowWidth, ctx.windowHeight);
    ctx.gazePoint = ctx.mouse;
    ctx.mouseClicked = true;
    CatalogPage::Event e = page.update(ctx);
    ctx.mouseClicked = false;
    // Up to three more 33 ms frames are run until the page reports an event; None is returned if
    // it never does.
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
  // A leading number and hyphen in the file name become the level, shown before a semicolon, and
  // the .csv ending is dropped; a folder is shown with a trailing slash.
  EXPECT_EQ(page.entryButtons()[0].fullText, "Level 2;Ode");
  EXPECT_FALSE(page.entryButtons()[0].showStars) << "stars are scores, and there is none";
  EXPECT_EQ(page.entryButtons()[1].fullText, "Folk/");
  EXPECT_TRUE(page.playFreeButton().selected);

  EXPECT_EQ(click(page, page.entryButtons()[1]), CatalogPage::Event::EntrySelected);
  EXPECT_EQ(catalog.selectedIndex(), 1);
  EXPECT_TRUE(page.entryButtons()[1].selected);
  EXPECT_FALSE(page.entryButtons()[0].selected);
  EXPECT_FALSE(page.playFreeButton().selected);

  // Selecting a folder entry enters it and rebuilds the buttons from its contents; back returns to
  // the parent and rebuilds them again.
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

// Stars are the best score of a song, asked for by path, read again after a
// run; folders have none.
TEST_F(PageFixture, SongsShowTheStarsOfTheirBestScore) {
  std::map<std::string, int> stars = {{dir + "/2-Ode.csv", 4}};
  std::vector<std::string> asked;
  // The callback is asked by full path, once per song and never for a folder; a path it doesn't
  // know gives 0.
  look.stars = [&](const std::string& path) {
    asked.push_back(path);
    return stars.count(path) ? stars[path] : 0;
  };
  CatalogPage page(catalog, look);
  page.build(dir, ctx);
  ASSERT_EQ(page.entryButtons().size(), 2u);
  EXPECT_EQ(page.entryButtons()[0].starCount, 4);
  EXPECT_TRUE(page.entryButtons()[0].showStars);
  EXPECT_FALSE(page.entryButtons()[1].showStars);
  EXPECT_EQ(asked, std::vector<std::string>{dir + "/2-Ode.csv"}) << "folders are not asked";

  stars[dir + "/2-Ode.csv"] = 5;
  // refreshStars asks the callback again and updates the counts on the existing buttons.
  page.refreshStars();
  EXPECT_EQ(page.entryButtons()[0].starCount, 5);
}

}  // namespace
}  // namespace sorvane
