/*
 * Drives OscReceiver with a FakeOscSource that hands it datagrams directly. Each datagram is
 * decoded; /btn0 to /btn3 become RemoteButton events in a queue that takeButton empties, gaze
 * addresses publish samples to the GazeFeed, and every log line goes through the callback given at
 * construction. A malformed datagram is dropped whole and counted, and only the first one is
 * logged. The same bytes are also given to decodeOscPacket, so the receiver and the standalone
 * decoder are checked to agree on what is malformed.
 */
#include "remote/osc_receiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gaze/gaze_feed.h"
#include "remote/osc_bytes.h"

namespace sorvane {
namespace {

using testing::OscBytes;
using testing::oscInt;

class OscReceiverTest : public ::testing::Test {
 protected:
  // Every fixture test starts with the receiver open, so its "listening" line is already in
  // printed.
  OscReceiverTest() { EXPECT_TRUE(receiver.open()); }

  // Takes events until takeButton returns false, keeping the order the receiver queued them in.
  std::vector<RemoteButton> drain() {
    std::vector<RemoteButton> out;
    RemoteButton b;
    while (receiver.takeButton(&b)) out.push_back(b);
    return out;
  }

  FakeOscSource source;
  GazeFeed feed;
  std::string printed;
  // Declared after source, feed and printed, so those members already exist when the receiver is
  // built with them, since members are initialised in declaration order.
  OscReceiver receiver{source, feed, [this](const std::string& m) { printed += m; }};
};

TEST_F(OscReceiverTest, OpensOnTheLoopbackPortByDefault) {
  // With no address given, open listens on the loopback address at port 12345.
  EXPECT_EQ(printed, "listening for osc messages on port 12345\n");
  EXPECT_EQ(source.openedAddress, "127.0.0.1");
  EXPECT_EQ(source.openedPort, 12345);
}

TEST(OscReceiverOpen, FailureIsLoggedAndTheProgramGoesOn) {
  FakeOscSource source;
  source.failOpen = true;
  GazeFeed feed;
  std::string printed;
  OscReceiver receiver(source, feed, [&](const std::string& m) { printed += m; });
  // A failed open returns false and logs why and that remote buttons are off; the "listening" line
  // was printed before the attempt.
  EXPECT_FALSE(receiver.open("0.0.0.0"));
  EXPECT_EQ(printed,
            "listening for osc messages on port 12345\n"
            "OSC: cannot listen on 0.0.0.0:12345 (address in use); remote buttons are off\n");
}

// The first argument read as an integer: a press only when it is 1.
TEST_F(OscReceiverTest, ButtonArgumentsAreConverted) {
  // The value is the first argument turned into an integer: floats and doubles are truncated (0.99
  // gives 0), NaN gives 0, an int64 too large for int32 is clamped to its maximum, T and F give 1
  // and 0, and a string or a missing argument gives 0. Each of these still yields one event and is
  // never counted as malformed.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int index, value;
  } cases[] = {
      {"int 1", oscInt("/btn0", 1), 0, 1},
      {"int 0 (a release)", oscInt("/btn1", 0), 1, 0},
      {"float 1.0", OscBytes().str("/btn2").str(",f").f32(1.0f).bytes, 2, 1},
      {"float 0.99 truncates", OscBytes().str("/btn3").str(",f").f32(0.99f).bytes, 3, 0},
      {"double 1.0", OscBytes().str("/btn0").str(",d").f64(1.0).bytes, 0, 1},
      {"double NaN", OscBytes().str("/btn0").str(",d").f64(nan).bytes, 0, 0},
      {"int64 1", OscBytes().str("/btn0").str(",h").i64(1).bytes, 0, 1},
      {"int64 2^32 + 1 is no press", OscBytes().str("/btn0").str(",h").i64((1LL << 32) + 1).bytes, 0,
       std::numeric_limits<int32_t>::max()},
      {"true", OscBytes().str("/btn0").str(",T").bytes, 0, 1},
      {"false", OscBytes().str("/btn0").str(",F").bytes, 0, 0},
      {"string", OscBytes().str("/btn0").str(",s").str("1").bytes, 0, 0},
      {"no argument", OscBytes().str("/btn0").str(",").bytes, 0, 0},
      {"no type tags at all", OscBytes().str("/btn0").bytes, 0, 0},
      {"first of several", OscBytes().str("/btn1").str(",if").i32(1).f32(0).bytes, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source.deliver(c.bytes);
    std::vector<RemoteButton> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index, c.index);
    EXPECT_EQ(got[0].value, c.value);
    // pressed() is true only for the value 1, so the clamped int64 is not a press.
    EXPECT_EQ(got[0].pressed(), c.value == 1);
  }
  EXPECT_EQ(receiver.malformedPackets(), 0u);
}

TEST_F(OscReceiverTest, OtherAddressesAreIgnored) {
  // Only the exact names /btn0 to /btn3 count: a fifth index, no digit, leading zeros and capitals
  // are ignored, as are addresses that are neither buttons nor gaze.
  for (const char* a : {"/btn4", "/btn", "/btn00", "/BTN0", "/sorvane"}) source.deliver(oscInt(a, 1));
  EXPECT_TRUE(drain().empty());
  EXPECT_FALSE(feed.active());
  EXPECT_EQ(receiver.malformedPackets(), 0u);
}

TEST_F(OscReceiverTest, BundleMessagesArriveInOrder) {
  OscBytes inner;
  // A bundle inside a bundle: its messages are flattened depth first, so the expected order is 0,
  // 3, 0, and a repeated button is kept twice.
  inner.bundleHead().element(OscBytes().str("/btn3").str(",i").i32(1));
  OscBytes bundle;
  bundle.bundleHead()
      .element(OscBytes().str("/btn0").str(",i").i32(1))
      .element(inner)
      .element(OscBytes().str("/btn0").str(",i").i32(1));
  source.deliver(bundle.bytes);
  std::vector<RemoteButton> got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].index, 0);
  EXPECT_EQ(got[1].index, 3);
  EXPECT_EQ(got[2].index, 0);
}

// Each datagram is dropped whole: nothing queued, nothing published, counted.
TEST_F(OscReceiverTest, MalformedDatagramsAreDroppedWhole) {
  std::vector<uint8_t> good = oscInt("/btn0", 1);
  // Cutting the last four bytes removes the whole int argument while the size stays a multiple of
  // 4.
  std::vector<uint8_t> truncatedArgument(good.begin(), good.end() - 4);
  std::vector<uint8_t> oddSize(good.begin(), good.end() - 1);
  // The extra 8192 zero bytes take the datagram past the 8192-byte limit.
  std::vector<uint8_t> oversized = OscBytes().str("/btn0").str(",i").i32(1).raw(std::vector<uint8_t>(8192, 0)).bytes;
  OscBytes e = OscBytes().str("/btn0").str(",i").i32(1);
  // Wraps the message in nine bundles, one level past the depth of 8 that is allowed.
  for (int i = 0; i < 9; ++i) e = OscBytes().bundleHead().element(e);
  // The element claims 64 bytes, but only the 16 of the good message follow: 8 for "/btn0" padded,
  // 4 for ",i", 4 for the int.
  OscBytes oversizeElement = OscBytes().bundleHead().i32(64).raw(good);
  // The first element is valid, but the whole datagram is still dropped, so even the /btn0 press
  // must not be queued.
  OscBytes goodThenBroken = OscBytes()
                                .bundleHead()
                                .element(OscBytes().str("/btn0").str(",i").i32(1))
                                .element(OscBytes().str("/btn1").str(",x").i32(1));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logged;
  } cases[] = {
      {"unknown type tag", OscBytes().str("/btn0").str(",x").i32(1).bytes, "argument 1 ('x') is malformed"},
      {"tags without comma", OscBytes().str("/btn0").str("i").i32(1).bytes, "type tags missing"},
      {"truncated argument", truncatedArgument, "argument 1 ('i') is malformed"},
      {"size not a multiple of 4", oddSize, "is not a positive multiple of 4"},
      {"empty", {}, "size 0"},
      {"address without terminator", {'/', 'b', 't', 'n'}, "address without its terminator"},
      {"address without slash", oscInt("btn0", 1), "does not start with '/'"},
      {"bytes after the arguments", OscBytes().str("/btn0").str(",i").i32(1).i32(1).bytes, "bytes after"},
      {"oversized datagram", oversized, "is larger than 8192"},
      {"bundles nested too deep", e.bytes, "nested deeper than 8"},
      {"element larger than its bundle", oversizeElement.bytes, "larger than the bundle"},
      {"a good message, then a broken one", goodThenBroken.bytes, "('x')"},
      {"blob longer than the datagram", OscBytes().str("/btn0").str(",bi").i32(1 << 30).bytes, "('b')"},
      {"string argument without terminator", OscBytes().str("/btn0").str(",s").raw({'a', 'b', 'c', 'd'}).bytes,
       "('s')"},
  };
  uint64_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source.deliver(c.bytes);
    // The malformed count rises by exactly one per datagram, however many faults it has.
    EXPECT_EQ(receiver.malformedPackets(), ++count);
    EXPECT_TRUE(drain().empty());
    EXPECT_FALSE(feed.active());
    std::vector<OscMessage> messages;
    std::string error;
    // decodeOscPacket must fail on the same bytes, leave no partly decoded messages, and give an
    // error containing the expected text.
    EXPECT_FALSE(decodeOscPacket(c.bytes.data(), c.bytes.size(), &messages, &error));
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(error.find(c.logged), std::string::npos) << error;
  }
  // One log line for the first only.
  EXPECT_EQ(printed,
            "listening for osc messages on port 12345\n"
            "OSC: dropped a malformed datagram (argument 1 ('x') is malformed); later ones are "
            "dropped silently\n");
  // Dropping bad datagrams leaves no state behind that blocks the good one.
  source.deliver(good);  // and the receiver still works
  EXPECT_EQ(drain().size(), 1u);
}

TEST_F(OscReceiverTest, QueueKeepsTheOldestPressesWhenFull) {
  const size_t extra = 10;
  // Delivers kQueueCapacity + 10 presses without draining, so exactly ten have no room.
  for (size_t i = 0; i < OscReceiver::kQueueCapacity + extra; ++i) {
    source.deliver(oscInt("/btn" + std::to_string(i % 4), 1));
  }
  EXPECT_EQ(receiver.droppedButtons(), extra);
  std::vector<RemoteButton> got = drain();
  ASSERT_EQ(got.size(), OscReceiver::kQueueCapacity);
  // The oldest presses are kept and the newest dropped, so indices still run 0, 1, 2, 3 from the
  // first delivery.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].index, static_cast<int>(i % 4));
  source.deliver(oscInt("/btn2", 1));  // room again once drained
  ASSERT_EQ(drain().size(), 1u);
}

TEST_F(OscReceiverTest, GazeSamplesReachTheFeed) {
  // /sorvane/gaze carries pixels and /sorvane/gaze/norm normalised values, each as two floats,
  // ints or doubles. A zero or NaN in either coordinate is read as a blink and not published; one
  // coordinate, strings, a double that becomes zero as a float (1e-80) and a far too large value
  // are rejected too.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool published;
    float x, y;
    bool normalized;
  } cases[] = {
      {"pixels as floats", OscBytes().str("/sorvane/gaze").str(",ff").f32(512.5f).f32(300).bytes, true, 512.5f,
       300, false},
      {"pixels as integers", OscBytes().str("/sorvane/gaze").str(",ii").i32(10).i32(20).bytes, true, 10, 20, false},
      {"pixels as doubles", OscBytes().str("/sorvane/gaze").str(",dd").f64(7).f64(8).bytes, true, 7, 8, false},
      {"normalised", OscBytes().str("/sorvane/gaze/norm").str(",ff").f32(0.25f).f32(0.75f).bytes, true, 0.25f,
       0.75f, true},
      {"zeros are a blink", OscBytes().str("/sorvane/gaze").str(",ff").f32(0).f32(0).bytes, false, 0, 0, false},
      {"one zero is a blink", OscBytes().str("/sorvane/gaze").str(",ff").f32(400).f32(0).bytes, false, 0, 0, false},
      {"NaN is a blink", OscBytes().str("/sorvane/gaze").str(",ff").f32(nan).f32(nan).bytes, false, 0, 0, false},
      {"one coordinate", OscBytes().str("/sorvane/gaze").str(",f").f32(400).bytes, false, 0, 0, false},
      {"strings", OscBytes().str("/sorvane/gaze").str(",ss").str("1").str("2").bytes, false, 0, 0, false},
      {"too small for a float", OscBytes().str("/sorvane/gaze").str(",dd").f64(0.5).f64(1e-80).bytes, false, 0,
       0, false},
      {"absurdly far", OscBytes().str("/sorvane/gaze").str(",ff").f32(1e30f).f32(5).bytes, false, 0, 0, false},
  };
  uint64_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source.deliver(c.bytes);
    GazeFeedSample s = feed.sample();
    if (!c.published) {
      // Nothing published leaves the sample count where it was; each published sample adds one.
      EXPECT_EQ(s.count, count);
      continue;
    }
    EXPECT_EQ(s.count, ++count);
    EXPECT_FLOAT_EQ(s.x, c.x);
    EXPECT_FLOAT_EQ(s.y, c.y);
    EXPECT_EQ(s.normalized, c.normalized);
  }
  // Gaze messages never queue button events.
  EXPECT_TRUE(drain().empty());
}

TEST_F(OscReceiverTest, NothingArrivesAfterClose) {
  receiver.close();
  source.deliver(oscInt("/btn0", 1));
  EXPECT_TRUE(drain().empty());
}

}  // namespace
}  // namespace sorvane
