/*
 * Checks three AppState rules. Only a press of button 0 sets mouseClicked, and endOfDraw clears
 * it. Font pixel sizes are a fraction of the window height, truncated. A resize reloads fonts only
 * when both dimensions are non-zero.
 */
#include "platform/app_state.h"

#include <gtest/gtest.h>

namespace sorvane {

TEST(AppState, OnlyLeftPressSetsClickAndDrawClearsIt) {
  AppState s;
  s.mousePressed(2);
  s.mousePressed(1);
  EXPECT_FALSE(s.mouseClicked);
  s.mousePressed(0);
  EXPECT_TRUE(s.mouseClicked);
  s.endOfDraw();
  EXPECT_FALSE(s.mouseClicked);
}

// Small is 2% of the height: 768 gives 15.36 and 1080 gives 21.6, truncated to 15 and 21.
TEST(AppState, FontSizesTruncateAndZeroAreaKeepsFonts) {
  EXPECT_EQ(fontPixelSize(FontSize::Small, 768), 15);   // 15.36
  EXPECT_EQ(fontPixelSize(FontSize::Medium, 768), 23);  // 23.04
  EXPECT_EQ(fontPixelSize(FontSize::Large, 768), 39);   // 39.936
  EXPECT_EQ(fontPixelSize(FontSize::Huge, 768), 122);   // 122.88
  EXPECT_EQ(fontPixelSize(FontSize::Small, 1080), 21);
  EXPECT_FALSE(resizeReloadsFonts(0, 0));
  EXPECT_FALSE(resizeReloadsFonts(1366, 0));
  EXPECT_TRUE(resizeReloadsFonts(1, 1));
}

}  // namespace sorvane
