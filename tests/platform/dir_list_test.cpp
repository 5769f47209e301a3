/*
 * Checks listDirectory against a real temporary folder. It fills a vector of DirEntry sorted by
 * name and filters by extension without regard to case. Hidden files are skipped, and folders are
 * included only when asked for. A missing folder gives false and an empty output.
 */
#include "platform/dir_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace sorvane {
namespace {

class DirListTest : public ::testing::Test {
 protected:
  // The folder name includes the pid and the test name, so concurrent runs do not share it. Any
  // leftover from an earlier run is removed first.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sorvane_dirlist_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    // ".hidden.xml" matches the xml filter but must not appear, and "noext" only appears when
    // there is no filter.
    for (const char* n : {"b.xml", "a.TXT", "c.mid", ".hidden.xml", "noext"}) {
      std::ofstream(dir_ / n) << "x";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::vector<std::string> names(const std::vector<DirEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v) out.push_back(e.name);
    return out;
  }
  fs::path dir_;
};

TEST_F(DirListTest, FiltersByExtensionCaseInsensitivelyAndSorts) {
  std::vector<DirEntry> out;
  ASSERT_TRUE(listDirectory(dir_.string(), {"xml", "txt"}, out));
  EXPECT_EQ(names(out), (std::vector<std::string>{"a.TXT", "b.xml"}));
  // The path joins the folder and the name with one slash.
  EXPECT_EQ(out[1].path, dir_.string() + "/b.xml");
}

TEST_F(DirListTest, WithoutFilterListsFilesAndOptionallyFolders) {
  std::vector<DirEntry> out;
  // A trailing slash on the folder still gives single-slash paths, and "sub" sorts in among the
  // files.
  ASSERT_TRUE(listDirectory(dir_.string() + "/", {}, out, true));
  EXPECT_EQ(names(out), (std::vector<std::string>{"a.TXT", "b.xml", "c.mid", "noext", "sub"}));
  EXPECT_TRUE(out.back().isDirectory);
  EXPECT_EQ(out.back().path, dir_.string() + "/sub");
}

TEST_F(DirListTest, MissingFolderIsEmptyAndFalse) {
  // The output starts with a stale entry, to show that a failed listing clears it.
  std::vector<DirEntry> out{{"stale", "stale", false}};
  EXPECT_FALSE(listDirectory((dir_ / "absent").string(), {}, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace sorvane
