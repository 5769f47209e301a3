// The oscpack socket with a real sender: oscsend (liblo-tools) and a raw UDP
// socket send to 127.0.0.1; the receiver queues what arrives. The port is
// found free at run time, so parallel runs do not collide. Waits are generous
// and end as soon as the datagrams have arrived, for a loaded machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gaze/gaze_feed.h"
#include "platform/devices/oscpack_source.h"
#include "remote/osc_receiver.h"

namespace sorvane {
namespace {

class Sink final : public OscPacketSink {
 public:
  explicit Sink(OscReceiver& r) : receiver(r) {}
  void oscPacket(const uint8_t* data, size_t size) override { receiver.oscPacket(data, size); }
  OscReceiver& receiver;
};

class OscSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A free port near the program's, found by binding.
    std::string error;
    for (int p = 23000 + getpid() % 2000; p < 30000; p += 7) {
      if (source.open("127.0.0.1", p, sink, &error)) {
        port = p;
        return;
      }
    }
    FAIL() << "no free UDP port: " << error;
  }

  // Waits up to 20 s for `n` buttons.
  std::vector<RemoteButton> waitForButtons(size_t n) {
    std::vector<RemoteButton> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      RemoteButton b;
      if (receiver.takeButton(&b)) {
        got.push_back(b);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return got;
  }

  void sendRaw(const std::vector<uint8_t>& bytes) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  FakeOscSource unused;  // the receiver's own source stays closed: the test binds the port
  GazeFeed feed;
  OscReceiver receiver{unused, feed, [](const std::string&) {}};
  Sink sink{receiver};
  OscpackSource source;
  int port = 0;
};

TEST_F(OscSocketTest, OscsendPressesAndGazeArrive) {
  const std::string to = "oscsend 127.0.0.1 " + std::to_string(port) + " ";
  ASSERT_EQ(std::system((to + "/btn0 i 1").c_str()), 0);
  ASSERT_EQ(std::system((to + "/btn3 f 1.0").c_str()), 0);
  ASSERT_EQ(std::system((to + "/sorvane/gaze ff 640.5 360").c_str()), 0);
  std::vector<RemoteButton> got = waitForButtons(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].index, 0);
  EXPECT_TRUE(got[0].pressed());
  EXPECT_EQ(got[1].index, 3);
  EXPECT_TRUE(got[1].pressed());

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!feed.active() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  GazeFeedSample s = feed.sample();
  EXPECT_EQ(s.count, 1u);
  EXPECT_FLOAT_EQ(s.x, 640.5f);
  EXPECT_FLOAT_EQ(s.y, 360.0f);
}

TEST_F(OscSocketTest, GarbageIsDroppedAndTheSocketGoesOn) {
  sendRaw({'/', 'b', 't', 'n'});
  sendRaw(std::vector<uint8_t>(3000, 0xff));
  sendRaw({'/', 'b', 't', 'n', '1', 0, 0, 0, ',', 'i', 0, 0, 0, 0, 0, 1});
  std::vector<RemoteButton> got = waitForButtons(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, 1);
  EXPECT_EQ(receiver.malformedPackets(), 2u);
}

TEST_F(OscSocketTest, ABoundPortCannotBeTakenTwiceAndCloseStops) {
  OscpackSource second;
  std::string error;
  EXPECT_FALSE(second.open("127.0.0.1", port, sink, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(second.open("localhost", port + 1, sink, &error));
  EXPECT_EQ(error, "\"localhost\" is not an IPv4 address");

  source.close();
  source.close();  // idempotent
  EXPECT_TRUE(second.open("127.0.0.1", port, sink, &error)) << error;  // free again
}

}  // namespace
}  // namespace sorvane
