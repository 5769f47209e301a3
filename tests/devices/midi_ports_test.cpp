// The RtMidi ports against real peers on a private JACK server with the dummy
// driver: jack_midi_dump receives what our output sends, and our input
// receives what a second RtMidi client sends. Skips when jackd is missing.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "midi/midi_port_setup.h"
#include "midi/note_output.h"
#include "platform/clock.h"
#include "platform/devices/rtmidi_ports.h"
#include "support/jack_server_name.h"

extern char** environ;

namespace sorvane {
namespace {

// A private server for each test run (ctest runs each test in a process of
// its own, two at a time): named after the test filter the run was given.
std::string serverName() {
  return testing::jackServerName("midi_ports_" +
                                 std::to_string(std::hash<std::string>{}(::testing::GTEST_FLAG(filter)) % 10000));
}

// A child process started by the test and stopped by its pid.
class Child {
 public:
  bool start(const std::vector<std::string>& args, const std::string& outFile = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return pid_ > 0;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ~Child() { stop(); }

 private:
  pid_t pid_ = -1;
};

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool onPath(const char* program) { return run({"sh", "-c", std::string("command -v ") + program}) == 0; }

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

template <typename Pred>
bool waitFor(Pred pred, int millis = 3000) {
  for (int i = 0; i < millis / 20; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

class MidiPortsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!onPath("jackd") || !onPath("jack_wait")) return;
    const std::string server = serverName();
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    server_ = new Child;
    server_->start({"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"});
    running_ = run({"jack_wait", "-w", "-t", "10"}) == 0;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!running_) GTEST_SKIP() << "no JACK server (jackd missing or failed to start)";
  }
  std::vector<std::string> log;
  MidiLog sink() {
    return [this](const std::string& s) { log.push_back(s); };
  }

  static Child* server_;
  static bool running_;
};
Child* MidiPortsTest::server_ = nullptr;
bool MidiPortsTest::running_ = false;

// Not under ThreadSanitizer (tests/CMakeLists.txt leaves it out of the
// "threads" label): in a ThreadSanitizer build, JACK runs an RtMidi client's
// process thread for one cycle only; the thread then waits on JACK's cycle
// futex inside libjack while the server finds the client triggered but
// unfinished every cycle, so no MIDI moves and the test fails on its
// timeout, with no report. Our own JACK audio client runs normally there.
// The plain and the ASan + UBSan suites run it.
TEST_F(MidiPortsTest, PeerReceivesNotesOnInstrumentChannelInMidiOutMode) {
  if (!onPath("jack_midi_dump")) GTEST_SKIP() << "jack_midi_dump missing";
  const std::string dumpFile = std::string(SORVANE_BINARY_DIR) + "/midi_ports_test_dump.txt";
  Child dump;
  ASSERT_TRUE(dump.start({"stdbuf", "-oL", "jack_midi_dump"}, dumpFile));

  RtMidiOutputPorts out(sink());
  ASSERT_TRUE(out.enabled());
  ASSERT_GE(out.portCount(), 1);
  EXPECT_EQ(out.portName(0), "Sorvane");
  const MidiPortMenu menu = connectMidiOutput(out, sink());
  ASSERT_EQ(menu.selected, 0);
  ASSERT_TRUE(waitFor([] { return run({"jack_connect", "Sorvane MIDI Out:Sorvane", "midi-monitor:input"}) == 0; }));

  ManualClock clock;
  NoteRouting routing;
  routing.midiOut = true;
  NoteOutput notes(clock, routing);
  notes.setMidiOutput(&out);
  notes.noteOn(3, 60, 100, NoteSource::Player);
  notes.noteOff(3, 60, NoteSource::Player);
  notes.noteOn(20, 62, 90, NoteSource::Player);

  EXPECT_TRUE(waitFor([&] { return readFile(dumpFile).find("9f 3e 5a") != std::string::npos; }))
      << readFile(dumpFile);
  const std::string dumped = readFile(dumpFile);
  const size_t on = dumped.find("93 3c 64"), off = dumped.find("83 3c 00");
  EXPECT_NE(on, std::string::npos) << dumped;
  EXPECT_NE(off, std::string::npos) << dumped;
  EXPECT_LT(on, off);
  dump.stop();
  std::remove(dumpFile.c_str());
}

// Not under ThreadSanitizer (tests/CMakeLists.txt leaves it out of the
// "threads" label): in a ThreadSanitizer build, JACK runs an RtMidi client's
// process thread for one cycle only; the thread then waits on JACK's cycle
// futex inside libjack while the server finds the client triggered but
// unfinished every cycle, so no MIDI moves and the test fails on its
// timeout, with no report. Our own JACK audio client runs normally there.
// The plain and the ASan + UBSan suites run it.
TEST_F(MidiPortsTest, InputReceivesControlChange112FromASecondClient) {
  // Declared before the ports, so they outlive any callback RtMidi's thread
  // may still be running while the ports close.
  std::atomic<bool> play{false};
  std::atomic<int> messages{0};
  RtMidiOut peer(RtMidi::UNIX_JACK, "Peer");
  peer.openVirtualPort("Focusrite Test");

  RtMidiInputPorts in(sink());
  ASSERT_TRUE(in.enabled());
  ASSERT_TRUE(connectMidiInput(
      in,
      [&](const std::vector<uint8_t>& m) {
        ++messages;
        if (handleMidiInput(m, nullptr)) play.store(true);
      },
      sink()));

  const unsigned char zero[3] = {0xB9, 112, 0};
  peer.sendMessage(zero, 3);
  ASSERT_TRUE(waitFor([&] { return messages.load() >= 1; }));
  EXPECT_FALSE(play.load());
  const unsigned char start[3] = {0xB9, 112, 1};
  peer.sendMessage(start, 3);
  EXPECT_TRUE(waitFor([&] { return play.load(); }));
}

// Whether the running server has a client of that name.
bool jackClientExists(const std::string& name) {
  jack_status_t status;
  jack_client_t* probe = jack_client_open("midi-ports-test-probe", JackNoStartServer, &status);
  if (!probe) return false;
  char* uuid = jack_get_uuid_for_client_name(probe, name.c_str());
  const bool found = uuid != nullptr;
  if (uuid) jack_free(uuid);
  jack_client_close(probe);
  return found;
}

// Each RtMidi client on JACK runs a real-time thread the server wakes every
// cycle: listing ports keeps none, and a client lives only while a port of
// its own is open.
TEST_F(MidiPortsTest, AJackClientLivesOnlyWhileAPortOfItsOwnIsOpen) {
  RtMidiOut peer(RtMidi::UNIX_JACK, "Peer");
  peer.openVirtualPort("Focusrite Test");
  RtMidiOutputPorts out(sink());
  RtMidiInputPorts in(sink());
  ASSERT_TRUE(out.enabled());
  ASSERT_TRUE(in.enabled());
  ASSERT_GE(out.portCount(), 1);
  ASSERT_GE(in.portCount(), 1);
  EXPECT_EQ(in.portName(0), "Peer:Focusrite Test");
  EXPECT_FALSE(jackClientExists(RtMidiOutputPorts::kJackClientName));
  EXPECT_FALSE(jackClientExists(RtMidiInputPorts::kJackClientName));

  ASSERT_TRUE(out.openPort(0));
  ASSERT_TRUE(in.openPort(0, [](const std::vector<uint8_t>&) {}));
  EXPECT_TRUE(jackClientExists(RtMidiOutputPorts::kJackClientName));
  EXPECT_TRUE(jackClientExists(RtMidiInputPorts::kJackClientName));
  out.closePort();
  in.closePort();
  EXPECT_FALSE(jackClientExists(RtMidiOutputPorts::kJackClientName));
  EXPECT_FALSE(jackClientExists(RtMidiInputPorts::kJackClientName));
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST(MidiPortsWithoutServer, RunDisabledWithOneLogLine) {
  // A server name nobody runs: neither ALSA (absent here) nor JACK works.
  const char* saved = getenv("JACK_DEFAULT_SERVER");
  const std::string restore = saved ? saved : "";
  setenv("JACK_DEFAULT_SERVER", "sorvane-no-such-server", 1);
  std::vector<std::string> log;
  RtMidiOutputPorts out([&](const std::string& s) { log.push_back(s); });
  if (out.enabled()) {
    // The ALSA sequencer exists on this machine; nothing to check.
    if (saved) setenv("JACK_DEFAULT_SERVER", restore.c_str(), 1);
    GTEST_SKIP() << "a MIDI back-end is available";
  }
  EXPECT_EQ(out.portCount(), 0);
  EXPECT_FALSE(out.openPort(0));
  out.sendNoteOn(1, 60, 100);  // dropped, no crash
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "MIDI output disabled: neither the ALSA sequencer nor a JACK server is available");
  if (saved) setenv("JACK_DEFAULT_SERVER", restore.c_str(), 1);
  else unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
}  // namespace sorvane
