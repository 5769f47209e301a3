/*
 * Checks that Image survives a PNG save and load with its colour and alpha intact, that
 * resizeToHeight keeps the aspect ratio, and that a failed load empties the image and reports the
 * path. Each scratch file lives in the gtest temp directory with the process id in its name, so
 * parallel runs do not overwrite each other.
 */
#include "platform/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace sorvane {
namespace {

TEST(Image, PngRoundTripKeepsPixelsAndAlpha) {
  Image img(3, 2);
  uint8_t* p = img.pixel(2, 1);
  p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 40;
  std::string path = ::testing::TempDir() + "sorvane_image_rt_" + std::to_string(::getpid()) + ".png";
  std::string error;
  ASSERT_TRUE(img.savePng(path, &error)) << error;
  Image back;
  ASSERT_TRUE(back.load(path, &error)) << error;
  ASSERT_EQ(back.width(), 3);
  ASSERT_EQ(back.height(), 2);
  const uint8_t* q = back.pixel(2, 1);
  EXPECT_EQ(q[0], 10);
  EXPECT_EQ(q[1], 20);
  EXPECT_EQ(q[2], 30);
  EXPECT_EQ(q[3], 40);
  // A pixel that was never written reads back with alpha 0.
  EXPECT_EQ(back.pixel(0, 0)[3], 0);
}

TEST(Image, ResizeToHeightKeepsAspect) {
  Image img(400, 100);
  // 400 x 100 scaled to height 25 is a factor of 0.25, so the width becomes 100.
  img.resizeToHeight(25);
  EXPECT_EQ(img.width(), 100);
  EXPECT_EQ(img.height(), 25);
  Image thin(1, 300);
  thin.resizeToHeight(10);
  // 1 x 10 / 300 would round down to zero width.
  EXPECT_EQ(thin.width(), 1);  // never below one pixel
}

TEST(Image, MissingOrBrokenFilesAreReportedAndLeaveItEmpty) {
  std::string broken = ::testing::TempDir() + "sorvane_broken_" + std::to_string(::getpid()) + ".png";
  // The file starts with the real PNG signature, so the load has to fail while decoding, not on
  // the header check.
  std::ofstream(broken) << "\x89PNG\r\n\x1a\n not really";
  for (const std::string& path : {std::string("/nonexistent/x.png"), broken}) {
    Image img(2, 2);
    std::string error;
    EXPECT_FALSE(img.load(path, &error));
    EXPECT_TRUE(img.empty());
    // rfind(path, 0) == 0 means the error message begins with the path.
    EXPECT_EQ(error.rfind(path, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace sorvane
