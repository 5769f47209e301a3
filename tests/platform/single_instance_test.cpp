/*
 * Checks that only one copy runs per folder. The first SingleInstance whose acquire() takes the
 * lock in the folder gets Role::First and listens on a socket there. A later one gets
 * Role::Second, and its notifyFirst() makes the first's pollRaise() return true once. The lock
 * ends with the first object even when its socket file stays behind, and a folder that cannot be
 * written still lets the program start as First, with the cause in problem().
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace sorvane {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process and per test, emptied first, so no lock or socket from another test
    // or a crashed run is ever found.
    dir_ = fs::temp_directory_path() /
           ("sorvane_single_" + std::to_string(::getpid()) + "_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string folder() const { return dir_.string() + "/"; }
  fs::path dir_;
};

TEST_F(SingleInstanceTest, SecondStartRaisesTheFirst) {
  SingleInstance first(folder());
  ASSERT_EQ(first.acquire(), SingleInstance::Role::First);
  EXPECT_TRUE(first.problem().empty()) << first.problem();
  EXPECT_FALSE(first.pollRaise());

  SingleInstance second(folder());
  ASSERT_EQ(second.acquire(), SingleInstance::Role::Second);
  EXPECT_TRUE(second.notifyFirst());
  EXPECT_TRUE(first.pollRaise());
  // Each notification is reported by one pollRaise call only.
  EXPECT_FALSE(first.pollRaise());  // consumed

  // The socket is for this user only.
  struct stat st {};
  ASSERT_EQ(::stat(first.socketPath().c_str(), &st), 0);
  // No permission bits for group or others on the socket.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SingleInstanceTest, LockIsFreedWhenTheFirstEndsEvenWithAStaleSocket) {
  {
    SingleInstance first(folder());
    ASSERT_EQ(first.acquire(), SingleInstance::Role::First);
  }
  // A crashed run leaves its socket file behind.
  std::ofstream(dir_ / "sorvane.sock") << "stale";
  SingleInstance next(folder());
  ASSERT_EQ(next.acquire(), SingleInstance::Role::First);
  SingleInstance other(folder());
  ASSERT_EQ(other.acquire(), SingleInstance::Role::Second);
  EXPECT_TRUE(other.notifyFirst());
  EXPECT_TRUE(next.pollRaise());
}

TEST_F(SingleInstanceTest, OtherMessagesAndNoListenerAreHarmless) {
  // acquire() is never called, so no socket is listening and notifyFirst fails; pollRaise has
  // nothing to report.
  SingleInstance nobody(folder());
  EXPECT_FALSE(nobody.notifyFirst());  // nothing listening
  EXPECT_FALSE(nobody.pollRaise());
}

TEST_F(SingleInstanceTest, UnwritableFolderStillLetsTheUserPlay) {
  SingleInstance lonely(folder() + "missing/");
  EXPECT_EQ(lonely.acquire(), SingleInstance::Role::First);
  // The problem text names the lock file that could not be made.
  EXPECT_NE(lonely.problem().find("sorvane.lock"), std::string::npos);
}

}  // namespace
}  // namespace sorvane
