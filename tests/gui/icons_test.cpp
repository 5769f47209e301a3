// The generated default icons: every file the program loads exists, is a
// white glyph on transparency (so tinting works), and is not blank.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/image.h"

namespace sorvane {
namespace {

TEST(DefaultIcons, EveryIconIsAWhiteGlyphOnTransparency) {
  const char* names[] = {"stop", "play", "pause", "back", "correct", "plus", "minus", "FullscreenOn",
                         "FullscreenOff", "quit", "quit2", "folder", "song", "playFree", "error",
                         "catalog", "parameters", "chord", "advanced", "octaveUp", "octaveDown",
                         "volume", "mute", "communicate", "undo", "FW5", "FW20", "BK5", "BK20", "logo"};
  for (const char* name : names) {
    std::string path = std::string(SORVANE_RESOURCE_DIR) + "/icons/" + name + ".png";
    Image img;
    ASSERT_TRUE(img.load(path)) << path;
    EXPECT_EQ(img.width(), img.height()) << name;
    EXPECT_EQ(img.pixel(0, 0)[3], 0) << name;
    size_t covered = 0, notWhite = 0;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const uint8_t* p = img.pixel(x, y);
        if (p[3] > 0 && (p[0] < 250 || p[1] < 250 || p[2] < 250)) ++notWhite;
        if (p[3] > 128) ++covered;
      }
    }
    EXPECT_EQ(notWhite, 0u) << name;
    size_t area = size_t(img.width()) * img.height();
    EXPECT_GT(covered, area / 20) << name;  // a glyph, not a speck
    EXPECT_LT(covered, area * 3 / 4) << name;
  }
}

TEST(DefaultIcons, StartPictureIsColouredAndCentredOnItsRing) {
  Image img;
  ASSERT_TRUE(img.load(std::string(SORVANE_RESOURCE_DIR) + "/icons/sorvane.png"));
  // The centre is left empty for the logo; a key of the ring lies to its right.
  const uint8_t* centre = img.pixel(img.width() / 2, img.height() / 2);
  EXPECT_EQ(centre[3], 0);
  const uint8_t* key = img.pixel(img.width() / 2 + img.width() * 3 / 10, img.height() / 2 + 20);
  EXPECT_EQ(key[3], 255);
  EXPECT_GT(std::max({key[0], key[1], key[2]}) - std::min({key[0], key[1], key[2]}), 100);
}

}  // namespace
}  // namespace sorvane
