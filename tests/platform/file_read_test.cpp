/*
 * Checks readRegularFile(path, cap, out). It reads a regular file of up to cap bytes, inclusive,
 * into out. Otherwise it empties out and returns a FileReadResult with a status, a reason and an
 * error of the form "path: reason". Directories, devices, FIFOs and symlinks to devices are
 * refused without reading. Paths that cannot exist report Missing, and permission failures report
 * the system's message.
 */
#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

class FileReadTest : public ::testing::Test {
 protected:
  // The pid keeps concurrent runs apart, and the folder is emptied first.
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("file_read_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary mode keeps the embedded NUL and the "\r\n" exactly as written.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

TEST_F(FileReadTest, ReadsRegularFilesUpToTheCapInclusive) {
  // Exactly 6 bytes against a cap of 6 is accepted, and the old contents of got are replaced.
  const std::string bytes("a\0b\r\nc", 6);
  std::string got = "old";
  EXPECT_TRUE(readRegularFile(write("six", bytes), 6, &got).ok());
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(readRegularFile(write("empty", ""), 6, &got).ok());
  EXPECT_EQ(got, "");
}

// Every kind of path a user can name in place of a file gives a message that
// names it, and never blocks (FIFO) or reads forever (/dev/zero).
TEST_F(FileReadTest, RefusesWhatIsNotARegularFileOrTooLarge) {
  const std::string fifo = (dir_ / "fifo").string();
  // A FIFO with no writer would block an open for reading.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zeroLink = (dir_ / "zero.sfz").string();
  // The link itself is a symlink, but it is judged by its target.
  fs::create_symlink("/dev/zero", zeroLink);
  // Seven bytes is one over the cap of 6.
  const std::string big = write("big.txt", "1234567");
  const std::string missing = (dir_ / "none.txt").string();
  // A path under a regular file is reported as Missing, the same as an absent file.
  const std::string underFile = big + "/x";
  struct Case {
    std::string path;
    FileReadStatus status;
    std::string reason;
  } cases[] = {
      {missing, FileReadStatus::Missing, "no such file"},
      {underFile, FileReadStatus::Missing, "no such file"},
      {dir_.string(), FileReadStatus::NotRegular, "is a directory, not a file"},
      {"/dev/zero", FileReadStatus::NotRegular, "is not a regular file"},
      {zeroLink, FileReadStatus::NotRegular, "is not a regular file"},
      {fifo, FileReadStatus::NotRegular, "is not a regular file"},
      {big, FileReadStatus::TooLarge, "larger than 6 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string got = "old";
    const FileReadResult r = readRegularFile(c.path, 6, &got);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.error, c.path + ": " + c.reason);
    // Every failure leaves the output empty.
    EXPECT_EQ(got, "");
  }
}

TEST_F(FileReadTest, UnreadableFileSaysWhy) {
  // Running as root ignores permission bits, so the test cannot fail to read.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string p = write("locked.txt", "x");
  fs::permissions(p, fs::perms::none);
  std::string got;
  const FileReadResult r = readRegularFile(p, 6, &got);
  EXPECT_EQ(r.status, FileReadStatus::Unreadable);
  // The reason carries the system error text after "cannot open".
  EXPECT_EQ(r.error, p + ": cannot open: Permission denied");
}

}  // namespace
}  // namespace sorvane
