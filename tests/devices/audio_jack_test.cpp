// Real-time output through our JACK client on a server with the dummy driver:
// the engine's sound reaches the server (recorded with jack_rec), and the
// device survives the server dying under a running stream. Each test starts
// its own server under a private name; skipped when jackd is not installed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/rtaudio_device.h"
#include "sound/audio_engine.h"
#include "sound/audio_output.h"
#include "support/jack_server_name.h"

extern char** environ;

namespace sorvane {
namespace {

namespace fs = std::filesystem;

class SineVoice : public SynthesizerVoice {
 public:
  SineVoice() { currentNote = 69; }
  void startNote(int, float, SynthesizerSound*, int) override {}
  void stopNote(bool) override {}
  void pitchWheelMoved(int) override {}
  void controllerMoved(int, int) override {}
  void renderNextBlock(SampleBuffer& out, int start, int count) noexcept override {
    for (int i = start; i < start + count; ++i, ++n_) {
      float v = 0.05f * static_cast<float>(std::sin(2 * M_PI * 440.0 * n_ / 48000.0));
      out.channel(0)[i] += v;
      out.channel(1)[i] += v;
    }
  }

 private:
  int64_t n_ = 0;
};

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int run(const std::vector<std::string>& args) {
  pid_t pid = spawn(args);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AudioJackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v jackd >/dev/null 2>&1") != 0) GTEST_SKIP() << "jackd missing";
    server = testing::jackServerName(std::string("audio_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    ASSERT_NO_FATAL_FAILURE(startServer());
    dir = fs::temp_directory_path() / server;
    fs::create_directories(dir);
  }
  void TearDown() override {
    stopServer();
    if (!dir.empty()) fs::remove_all(dir);
  }
  void startServer() {
    jackd = spawn({"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"});
    ASSERT_GT(jackd, 0);
    ASSERT_EQ(run({"jack_wait", "-w", "-t", "10"}), 0) << "JACK server did not start";
  }
  void stopServer() {
    if (jackd <= 0) return;
    kill(jackd, SIGTERM);
    waitpid(jackd, nullptr, 0);
    jackd = -1;
  }
  std::string server;
  pid_t jackd = -1;
  fs::path dir;
};

// 16-bit interleaved samples of a jack_rec file (its header is 44 bytes).
std::vector<int16_t> readPcm16(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> pcm;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    pcm.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                       (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  return pcm;
}

uint64_t callbackCount(const RtAudioDevice& device) {
  return std::strtoull(device.callbackReport().c_str() + std::strlen("Audio callbacks: "), nullptr, 10);
}

TEST_F(AudioJackTest, EngineOutputReachesTheServer) {
  ManualClock clock;
  AudioEngine engine(clock);
  auto synth = std::make_unique<Synthesizer>();
  synth->addVoice(std::make_unique<SineVoice>());
  engine.setSynth(AudioEngine::kMainSlot, std::move(synth));
  engine.setInstrumentsLoaded(true);
  engine.setSynthsUsable(true);

  RtAudioDevice device;
  std::vector<std::string> log;
  AudioOutput output(device, engine, [&](const std::string& l) { log.push_back(l); });
  output.setAsio(true);
  output.setBufferSize(256);
  output.rebuildDeviceMenuAndStart();
  ASSERT_TRUE(output.running()) << (log.empty() ? "" : log[0]);
  EXPECT_TRUE(output.asio());
  ASSERT_FALSE(output.menuLabels().empty());
  EXPECT_EQ(device.bufferFrames(), 256);

  fs::path wav = dir / "out.wav";
  ASSERT_EQ(run({"jack_rec", "-f", wav.string(), "-d", "1", "-b", "16", "Sorvane:outport 0",
                 "Sorvane:outport 1"}),
            0);
  output.stop();
  std::vector<int16_t> pcm = readPcm16(wav);
  ASSERT_GT(pcm.size(), 2u * 24000);
  // Left channel: loud enough, and 440 Hz by its zero crossings.
  double energy = 0;
  int crossings = 0, frames = 0;
  for (size_t i = 2; i < pcm.size(); i += 2, ++frames) {
    energy += static_cast<double>(pcm[i]) * pcm[i];
    if ((pcm[i - 2] < 0) != (pcm[i] < 0)) ++crossings;
  }
  double rms = std::sqrt(energy / frames) / 32768.0;
  double expectedRms = 0.05 * engine.userGain() * engine.masterGain() / std::sqrt(2.0);
  EXPECT_NEAR(rms, expectedRms, expectedRms * 0.1);
  EXPECT_NEAR(crossings / 2.0 / (frames / 48000.0), 440.0, 5.0);
}

TEST_F(AudioJackTest, ServerDyingUnderARunningStreamIsSurvived) {
  ManualClock clock;
  AudioEngine engine(clock);
  RtAudioDevice device;
  AudioOutput output(device, engine, [](const std::string&) {});
  output.setAsio(true);
  output.rebuildDeviceMenuAndStart();
  ASSERT_TRUE(output.running());
  stopServer();
  usleep(300 * 1000);
  output.stop();  // must not crash
  EXPECT_FALSE(output.running());
  output.setBufferSize(128);  // and reopening with no server fails cleanly
  output.rebuildDeviceMenuAndStart();
  EXPECT_FALSE(output.running());

  // A new server: the new client's descriptors may reuse the numbers of the
  // dead one's, so they must not be closed by the old stream's shutdown.
  ASSERT_NO_FATAL_FAILURE(startServer());
  output.setAsio(true);
  output.rebuildDeviceMenuAndStart();
  ASSERT_TRUE(output.running());
  const uint64_t before = callbackCount(device);
  usleep(300 * 1000);
  EXPECT_GT(callbackCount(device), before) << device.callbackReport();
  output.stop();
}

// Devices are the clients owning audio ports, in the server's order, with
// their playback (input) ports as output channels; the first is the default.
TEST_F(AudioJackTest, DevicesAreTheClientsWithPlaybackPorts) {
  jack_status_t status;
  jack_client_t* listener = jack_client_open("listener", JackNoStartServer, &status);
  ASSERT_NE(listener, nullptr);
  ASSERT_NE(jack_port_register(listener, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0), nullptr);
  ASSERT_NE(jack_port_register(listener, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0), nullptr);

  RtAudioDevice device;
  std::vector<AudioDeviceInfo> list = device.listDevices(AudioApi::Jack);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "system");
  EXPECT_EQ(list[0].outputChannels, 2u);
  EXPECT_TRUE(list[0].isDefaultOutput);
  EXPECT_EQ(list[1].name, "listener");
  EXPECT_EQ(list[1].outputChannels, 1u);
  EXPECT_FALSE(list[1].isDefaultOutput);

  // Two channels do not fit one port; the server's rate must be the engine's.
  ManualClock clock;
  AudioEngine engine(clock);
  AudioStreamConfig config;
  config.api = AudioApi::Jack;
  config.deviceId = list[1].id;
  std::string error;
  EXPECT_FALSE(device.open(config, &engine, &error));
  EXPECT_EQ(error, "JACK device \"listener\" has 1 playback ports, 2 are needed");
  config.deviceId = list[0].id;
  config.sampleRate = 44100;
  EXPECT_FALSE(device.open(config, &engine, &error));
  EXPECT_EQ(error, "the JACK server runs at 48000 Hz, not 44100 Hz");
  EXPECT_FALSE(device.isOpen());
  jack_client_close(listener);
}

TEST(AudioNoServer, RunsSilentWithOneLogLine) {
  setenv("JACK_DEFAULT_SERVER", "sorvane_audio_nobody_here", 1);
  ManualClock clock;
  AudioEngine engine(clock);
  RtAudioDevice device;
  std::vector<std::string> log;
  AudioOutput output(device, engine, [&](const std::string& l) { log.push_back(l); });
  output.setAsio(true);
  output.rebuildDeviceMenuAndStart();
  EXPECT_FALSE(output.asio());  // no JACK devices: back to the default interface
  if (output.menuLabels().empty()) {
    EXPECT_FALSE(output.running());
    EXPECT_EQ(log, std::vector<std::string>{"No audio output device found: running without sound."});
  }
}

}  // namespace
}  // namespace sorvane
