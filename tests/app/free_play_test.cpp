// The few tests that need the real world: the real program on a test
// display, the real X pointer and keyboard through xdotool, the sound
// recorded from a private JACK server, the notes read by a real MIDI peer.
// Everything else runs in process (app_session_test.cpp).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_process.h"
#include "support/jack_server_name.h"

namespace sorvane {
namespace {

// A JACK server of our own, under a name no other test uses.
class PrivateJack {
 public:
  explicit PrivateJack(const std::string& name) : name_(name) {
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    pid_ = spawnTool({"jackd", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"});
    ready_ = pid_ > 0 && runTool({"jack_wait", "-w", "-t", "10"}) == 0;
  }
  ~PrivateJack() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }
  std::vector<std::string> env() const {
    return {"JACK_DEFAULT_SERVER=" + name_, "JACK_NO_AUDIO_RESERVATION=1"};
  }

 private:
  std::string name_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Largest absolute 16-bit sample of a jack_rec file (44-byte header).
int peakOf(const fs::path& wav) {
  const std::string bytes = slurp(wav);
  int peak = 0;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  return peak;
}

class FreePlayTest : public AppTest {
 protected:
  // The id of our window, polled until it is mapped.
  std::string windowId() {
    for (int i = 0; i < 200; ++i) {
      std::string id = capture("xdotool search --onlyvisible --name '^Sorvane$' 2>/dev/null | head -n 1");
      while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
      if (!id.empty()) return id;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }
  void windowSize(const std::string& id, int* w, int* h) {
    const std::string g = capture("xdotool getwindowgeometry --shell " + id);
    auto field = [&](const std::string& key) {
      const size_t at = g.find(key + "=");
      return at == std::string::npos ? 0 : std::atoi(g.c_str() + at + key.size() + 1);
    };
    *w = field("WIDTH");
    *h = field("HEIGHT");
  }
  void moveTo(const std::string& id, float x, float y) {
    runTool({"xdotool", "mousemove", "--window", id, std::to_string(static_cast<int>(x)),
             std::to_string(static_cast<int>(y))});
  }
  // A point of key `k` (1-based) of the default 12-key ring: `fraction` of
  // the way through the key, halfway between the inner and outer radius.
  static void keyPoint(int w, int h, int k, float fraction, float* x, float* y) {
    const float keyAngle = 2 * static_cast<float>(M_PI) / 12;
    const float phi = (static_cast<float>(k - 1) + fraction) * keyAngle;
    const float r = h / 2.0f * (0.6f + 1.1f) / 2;
    *x = w / 2.0f - std::cos(phi) * r;
    *y = h / 2.0f + std::sin(phi) * r;
  }
};

TEST_F(FreePlayTest, LookingAtAKeySoundsItThroughJack) {
  if (!haveCommand("Xvfb") || !haveCommand("jackd") || !haveCommand("xdotool") || !haveCommand("jack_rec"))
    GTEST_SKIP() << "needs Xvfb, jackd, jack_rec and xdotool";
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  PrivateJack jack(testing::jackServerName("key_through_jack"));
  ASSERT_TRUE(jack.ready()) << "JACK server did not start";
  pid_t app = start({"-ASIO_ON"}, true, jack.env());
  ASSERT_TRUE(waitForLog("Thread Setup Complete")) << slurp(user() / "logFile.txt");
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  int w = 0, h = 0;
  windowSize(id, &w, &h);
  ASSERT_GT(w * h, 0);

  // The audio client's name depends on who registered first (the MIDI ports
  // take "Sorvane" too), so its two output ports are looked up.
  std::vector<std::string> ports;
  std::istringstream lsp(capture("jack_lsp"));
  for (std::string line; std::getline(lsp, line);)
    if (line.rfind("Sorvane", 0) == 0 && line.find(":outport ") != std::string::npos) ports.push_back(line);
  ASSERT_EQ(ports.size(), 2u) << capture("jack_lsp");
  auto record = [&](const std::string& name) {
    const fs::path wav = home_ / name;
    std::vector<std::string> args = {"jack_rec", "-f", wav.string(), "-d", "1", "-b", "16"};
    args.insert(args.end(), ports.begin(), ports.end());
    EXPECT_EQ(runTool(args), 0);
    return peakOf(wav);
  };
  moveTo(id, 3, 3);  // outside the ring: nothing sounds
  const int quiet = record("quiet.wav");
  float x = 0, y = 0;
  keyPoint(w, h, 1, 0.5f, &x, &y);
  moveTo(id, x, y);
  moveTo(id, x + 2, y + 2);
  const int played = record("played.wav");
  EXPECT_LT(quiet, 30) << "silence before any key is looked at";
  EXPECT_GT(played, 600) << "the key's note reaches the output";
  EXPECT_EQ(slurp(user() / "logFile.txt").find("No audio output device"), std::string::npos);

  kill(app, SIGTERM);
  EXPECT_EQ(waitExit(app), 0) << err();
}

// Not under ThreadSanitizer (tests/CMakeLists.txt leaves it out of the
// "threads" label): in a ThreadSanitizer build, JACK runs an RtMidi client's
// process thread for one cycle only (here the program's "Sorvane MIDI Out"); the thread then waits on JACK's cycle
// futex inside libjack while the server finds the client triggered but
// unfinished every cycle, so no MIDI moves and the test fails on its
// timeout, with no report. Our own JACK audio client runs normally there.
// The plain and the ASan + UBSan suites run it.
TEST_F(FreePlayTest, WithMidiOutTheKeyGoesToTheMidiPort) {
  if (!haveCommand("Xvfb") || !haveCommand("jackd") || !haveCommand("xdotool") || !haveCommand("jack_midi_dump"))
    GTEST_SKIP() << "needs Xvfb, jackd, jack_midi_dump and xdotool";
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  PrivateJack jack(testing::jackServerName("midi_out"));
  ASSERT_TRUE(jack.ready()) << "JACK server did not start";
  const fs::path dumpFile = home_ / "midi.txt";
  pid_t dump = spawnTool({"stdbuf", "-oL", "jack_midi_dump"}, dumpFile.string());
  ASSERT_GT(dump, 0);
  pid_t app = start({"-midi"}, true, jack.env());
  ASSERT_TRUE(waitForLog("Thread Setup Complete")) << slurp(user() / "logFile.txt");
  bool connected = false;
  for (int i = 0; i < 100 && !connected; ++i) {
    connected = runTool({"jack_connect", "Sorvane MIDI Out:Sorvane", "midi-monitor:input"}) == 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(connected) << capture("jack_lsp");
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  int w = 0, h = 0;
  windowSize(id, &w, &h);
  float x = 0, y = 0;
  keyPoint(w, h, 1, 0.5f, &x, &y);
  auto dumped = [&] { return slurp(dumpFile); };
  // The program follows the pointer's motion events, and a window that has
  // only just appeared may miss the first: the pointer is nudged within the
  // key (or outside the ring) until the message arrives.
  auto restUntil = [&](float px, float py, const char* message) {
    for (int i = 0; i < 200 && dumped().find(message) == std::string::npos; ++i) {
      if (i % 20 == 0) moveTo(id, px + static_cast<float>(i / 20 % 2), py);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  restUntil(x, y, "90 3c");  // key 1: C4 (60) on channel 1
  restUntil(3, 3, "80 3c");  // outside the ring: released
  const std::string d = dumped();
  const size_t on = d.find("90 3c"), off = d.find("80 3c");
  EXPECT_NE(on, std::string::npos) << d;
  EXPECT_NE(off, std::string::npos) << d;
  EXPECT_LT(on, off) << d;
  kill(app, SIGTERM);
  EXPECT_EQ(waitExit(app), 0) << err();
  kill(dump, SIGTERM);
  waitpid(dump, nullptr, 0);
}

TEST_F(FreePlayTest, WithoutAnAudioDeviceTheProgramRunsSilent) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  // JACK asked for, but no server by that name: the default interface is
  // tried next, and on a machine without sound devices the program runs mute.
  const std::string shot = (home_ / "mute.png").string();
  pid_t app = start({"--screenshot", shot, "--frames", "60"}, true,
                    {"JACK_DEFAULT_SERVER=sorvane_nobody_" + std::to_string(getpid()), "PULSE_SERVER=/nonexistent"});
  ASSERT_EQ(waitExit(app, 60), 0) << err();
  const std::string log = slurp(user() / "logFile.txt");
  EXPECT_NE(log.find("Thread Setup Complete\n"), std::string::npos) << log;
  if (!fs::exists("/dev/snd")) {
    const size_t first = log.find("No audio output device found");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("No audio output device found", first + 1), std::string::npos) << log;
  }
}

// Shortcuts come from the typed character: on a US layout '<' is Shift+','
// and must still step the fixation samples down with Alt.
TEST_F(FreePlayTest, AltLessAndGreaterTypedOnTheKeyboardStepFixationSamples) {
  if (!haveCommand("Xvfb") || !haveCommand("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  pid_t app = start({});
  ASSERT_TRUE(waitForLog("Thread Setup Complete")) << slurp(user() / "logFile.txt");
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  runTool({"xdotool", "windowfocus", "--sync", id});
  runTool({"xdotool", "key", "--window", id, "--clearmodifiers", "alt+less"});
  const std::string first = slurp(user() / "logFile.txt");
  ASSERT_TRUE(waitForLog("\n1\n")) << first;  // 2 samples by default, one less
  runTool({"xdotool", "key", "--window", id, "alt+greater"});
  runTool({"xdotool", "key", "--window", id, "alt+greater"});
  EXPECT_TRUE(waitForLog("\n3\n")) << slurp(user() / "logFile.txt");
  kill(app, SIGTERM);
  EXPECT_EQ(waitExit(app), 0) << err();
}

}  // namespace
}  // namespace sorvane
