/*
 * Checks how MIDI ports get chosen and opened, using fakes in place of real ports.
 * connectMidiOutput picks an output port, opens it, logs the choice and returns a MidiPortMenu of
 * every port name with the selected index. reselectMidiOutput later changes that selection, but
 * only when its last argument is true. connectMidiInput opens an input only for the Focusrite
 * port. handleMidiInput turns control change 112 into a start of playback.
 */
#include "midi/midi_port_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sorvane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Reports a fixed list of port names. openPort always succeeds, appends the index to `opened` and
// stores it in open_; open_ is -1 while no port is open.
class FakeOut : public MidiOutput {
 public:
  explicit FakeOut(std::vector<std::string> names) : names_(std::move(names)) {}
  int portCount() const override { return static_cast<int>(names_.size()); }
  std::string portName(int i) const override { return names_[i]; }
  bool openPort(int i) override {
    opened.push_back(i);
    open_ = i;
    return true;
  }
  void closePort() override { open_ = -1; }
  bool isOpen() const override { return open_ >= 0; }
  void send(const uint8_t*, size_t) override {}
  std::vector<int> opened;
  int open_ = -1;

 private:
  std::vector<std::string> names_;
};

// Keeps only the last opened index and the callback it was given, so a test could feed messages
// through that callback.
class FakeIn : public MidiInput {
 public:
  explicit FakeIn(std::vector<std::string> names) : names_(std::move(names)) {}
  int portCount() const override { return static_cast<int>(names_.size()); }
  std::string portName(int i) const override { return names_[i]; }
  bool openPort(int i, Callback cb) override {
    opened = i;
    callback = std::move(cb);
    return true;
  }
  void closePort() override {}
  int opened = -1;
  Callback callback;

 private:
  std::vector<std::string> names_;
};

struct Log {
  std::vector<std::string> lines;
  // The lambda captures this, so the Log must stay alive for as long as the sink is used; each
  // test keeps it in scope.
  LogLine sink() {
    return [this](const std::string& s) { lines.push_back(s); };
  }
};

// The second case has no matching name and falls back to port 0 with a warning. The third expects
// index 2 rather than 0, so the rule is not simply "the first name that holds the word in any
// case".
TEST(MidiPortSetup, OutputPrefersOurNamedPortElsePortZero) {
  const struct {
    std::vector<std::string> names;
    int selected;
    const char* message;
  } cases[] = {
      {{"Loop A", "Sorvane Out"}, 1, "Connected midi out to Sorvane Out"},
      {{"Loop A"}, 0, "Sorvane midi port not found! Connected to Loop A"},
      {{"SORVANE", "x", "my sorvane 2"}, 2, "Connected midi out to my sorvane 2"},
  };
  for (const auto& c : cases) {
    FakeOut out(c.names);
    Log log;
    const MidiPortMenu menu = connectMidiOutput(out, log.sink());
    EXPECT_EQ(menu.entries, c.names);
    EXPECT_EQ(menu.selected, c.selected);
    EXPECT_EQ(out.open_, c.selected);
    EXPECT_THAT(log.lines, Contains(c.message));
  }
}

// With zero ports nothing is opened and the menu selection is -1.
TEST(MidiPortSetup, NoOutputPortAtAll) {
  FakeOut out({});
  Log log;
  EXPECT_EQ(connectMidiOutput(out, log.sink()).selected, -1);
  EXPECT_TRUE(out.opened.empty());
}

// `opened` ends as exactly 0 then 1: the call with false opened nothing and left the selection at
// 0.
TEST(MidiPortSetup, ReselectionOnlyInMidiOutMode) {
  FakeOut out({"Sorvane", "Synth"});
  Log log;
  MidiPortMenu menu = connectMidiOutput(out, log.sink());
  reselectMidiOutput(out, menu, 1, false);
  EXPECT_EQ(menu.selected, 0);
  reselectMidiOutput(out, menu, 1, true);
  EXPECT_EQ(menu.selected, 1);
  EXPECT_THAT(out.opened, ElementsAre(0, 1));
}

// The first call fails without opening anything. The second skips "Loop A" and opens index 1.
TEST(MidiPortSetup, InputOpensOnlyAFocusritePort) {
  Log log;
  FakeIn none({"Loop A"});
  EXPECT_FALSE(connectMidiInput(none, [](const std::vector<uint8_t>&) {}, log.sink()));
  EXPECT_EQ(none.opened, -1);
  FakeIn some({"Loop A", "Focusrite USB MIDI"});
  EXPECT_TRUE(connectMidiInput(some, [](const std::vector<uint8_t>&) {}, log.sink()));
  EXPECT_EQ(some.opened, 1);
  EXPECT_THAT(log.lines, Contains("Connected midi in to Focusrite USB MIDI"));
}

// Status bytes 0xB0 to 0xBF are control change on any of the 16 channels. A value of 0, another
// controller, a note-on (0x90), a short message or an empty one does not start playback. Each
// message that starts it logs exactly one line.
TEST(MidiPortSetup, ControlChange112StartsPlayback) {
  const struct {
    std::vector<uint8_t> msg;
    bool starts;
  } cases[] = {
      {{0xB9, 112, 1}, true},    // channel 10, value 1
      {{0xB0, 112, 127}, true},
      {{0xB0, 112, 0}, false},
      {{0xB0, 111, 127}, false},
      {{0x90, 112, 127}, false},
      {{0xB0, 112}, false},      // truncated
      {{}, false},
  };
  for (const auto& c : cases) {
    Log log;
    EXPECT_EQ(handleMidiInput(c.msg, log.sink()), c.starts);
    EXPECT_EQ(log.lines.size(), c.starts ? 1u : 0u);
  }
}

}  // namespace
}  // namespace sorvane
