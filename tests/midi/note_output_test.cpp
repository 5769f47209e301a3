/*
 * Checks NoteOutput, which sends notes from the Player, Chord and Guide sources to synth targets,
 * or to a MIDI output when routing.midiOut is set. The shared NoteRouting fields decide octave
 * fitting, channels, velocity scaling and which notes are dropped. The fixture wires recording
 * fakes in as the main synth, guide synth, MIDI output, played-note recorder and debug log, and a
 * ManualClock stamps the time of user notes. The static helpers fitIntoRange and midiChannel,
 * panic, switching MIDI out, and the expression controllers are covered as well.
 */
#include "midi/note_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/midi_ports.h"

namespace sorvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records each call as text, with velocity printed to three decimals, so float velocities compare
// as exact strings.
class RecordingSynth : public SynthTarget {
 public:
  void noteOn(int ch, int note, float velocity) override {
    char b[64];
    std::snprintf(b, sizeof b, "on %d %d %.3f", ch, note, velocity);
    events.push_back(b);
  }
  void noteOff(int ch, int note, bool tail) override {
    events.push_back("off " + std::to_string(ch) + " " + std::to_string(note) + (tail ? " tail" : ""));
  }
  void allNotesOff(int ch, bool tail) override {
    events.push_back("alloff " + std::to_string(ch) + (tail ? " tail" : ""));
  }
  void controller(int ch, int number, int value) override {
    events.push_back("cc " + std::to_string(ch) + " " + std::to_string(number) + " " + std::to_string(value));
  }
  std::vector<std::string> events;
};

// Records each message as lowercase hex bytes separated by spaces, so {0x93, 0x50, 0x32} becomes
// "93 50 32".
class RecordingMidiOut : public MidiOutput {
 public:
  int portCount() const override { return 1; }
  std::string portName(int) const override { return "fake"; }
  bool openPort(int) override { return true; }
  void closePort() override {}
  bool isOpen() const override { return true; }
  void send(const uint8_t* bytes, size_t count) override {
    std::string s;
    char b[4];
    for (size_t i = 0; i < count; ++i) {
      // Four bytes hold " xx" plus the terminator; the first byte gets no leading space.
      std::snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
      s += b;
    }
    messages.push_back(s);
  }
  std::vector<std::string> messages;
};

// Note-on is encoded as note*1000+velocity (54 at 127 gives 54127) and note-off as the negated
// note.
class RecordingHook : public PlayedNoteRecorder {
 public:
  void userNoteOn(int note, int velocity) override { events.push_back(note * 1000 + velocity); }
  void userNoteOff(int note) override { events.push_back(-note); }
  std::vector<int> events;
};

class NoteOutputTest : public ::testing::Test {
 protected:
  // out is declared after clock and routing, so both exist when out is built from them; the
  // setters attach every fake before a test body runs.
  NoteOutputTest() : out(clock, routing) {
    out.setMainSynth(&user);
    out.setGuideSynth(&guide);
    out.setMidiOutput(&midi);
    out.setRecorder(&hook);
    out.setDebugLog([this](const std::string& s) { debug += s; });
  }
  // 5000*1000 microseconds is 5000 ms, the value lastUserNoteMillis reports.
  ManualClock clock{5000 * 1000};
  NoteRouting routing;
  RecordingSynth user, guide;
  RecordingMidiOut midi;
  RecordingHook hook;
  std::string debug;
  NoteOutput out;
};

// Notes move by whole octaves into the inclusive range 48..72. 30 goes 42, then 54. 80 goes down
// one step to 68. 0 needs four steps up to 48, and 127 needs five steps down to 67. 48 and 72 stay
// where they are.
TEST(NoteOutputRange, FitsByWholeOctaves) {
  const struct {
    int in, out;
  } cases[] = {{30, 54}, {80, 68}, {72, 72}, {48, 48}, {47, 59}, {73, 61}, {0, 48}, {127, 67}};
  for (const auto& c : cases) EXPECT_EQ(NoteOutput::fitIntoRange(c.in, 48, 72), c.out) << c.in;
}

// Catalog index 0 maps to channel 1, and every index above 15 is clamped to channel 16.
TEST(NoteOutputRange, MidiChannelOfACatalogIndex) {
  EXPECT_EQ(NoteOutput::midiChannel(0), 1);
  EXPECT_EQ(NoteOutput::midiChannel(3), 4);
  EXPECT_EQ(NoteOutput::midiChannel(15), 16);
  EXPECT_EQ(NoteOutput::midiChannel(20), 16);
}

// Both sources reach the user synth on channel 1 and are fitted into 48..72. The Chord velocity of
// 200 is clamped to 127 (1.000), and the debug log shows MIDI channel 3 for instrument 2. Only
// Player notes reach the recorder, and the note-off uses the fitted note 54 with a tail.
TEST_F(NoteOutputTest, PlayerNotesGoToTheUserSynthFittedAndRecorded) {
  routing.userLow = 48;
  routing.userHigh = 72;
  out.noteOn(2, 30, 127, NoteSource::Player);
  out.noteOn(2, 80, 200, NoteSource::Chord);
  out.noteOff(2, 30, NoteSource::Player);
  EXPECT_THAT(user.events, ElementsAre("on 1 54 1.000", "on 1 68 1.000", "off 1 54 tail"));
  EXPECT_THAT(hook.events, ElementsAre(54127, -54));
  EXPECT_EQ(out.lastUserNoteMillis(), 5000);
  EXPECT_EQ(debug,
            "noteOn. MidiCh 3. MidiNote: 54. Velocity: 127\n"
            "noteOn. MidiCh 3. MidiNote: 68. Velocity: 127\n");
  EXPECT_THAT(midi.messages, IsEmpty());
}

// No fitting is done here, so 80 stays 0x50. Instrument 3 goes on channel 4 (0x93), and instrument
// 20 is clamped to channel 16 (0x9f). Velocity 100 is sent as 0x32 (50) with userStepper 5 and as
// 0x7f with userStepper 20. Note-offs use status 0x8n with velocity 0.
TEST_F(NoteOutputTest, MidiOutSendsOnTheInstrumentChannelWithScaledVelocity) {
  routing.midiOut = true;
  routing.userLow = 48;
  routing.userHigh = 72;  // no range fitting in MIDI OUT mode
  routing.userStepper = 5;
  out.noteOn(3, 80, 100, NoteSource::Player);
  out.noteOff(3, 80, NoteSource::Player);
  routing.userStepper = 20;
  out.noteOn(20, 60, 100, NoteSource::Player);
  out.noteOff(20, 60, NoteSource::Player);
  EXPECT_THAT(midi.messages, ElementsAre("93 50 32", "83 50 00", "9f 3c 7f", "8f 3c 00"));
  EXPECT_THAT(user.events, IsEmpty());
}

// Note 200 lies outside 0..127, so the call returns false, logs the line, and neither sends nor
// records anything.
TEST_F(NoteOutputTest, NoteOffOutOfRangeIsReportedAndIgnored) {
  routing.midiOut = true;
  EXPECT_FALSE(out.noteOffChecked(0, 200, NoteSource::Guide));
  EXPECT_EQ(debug, "midiNote off out of range\n");
  EXPECT_THAT(midi.messages, IsEmpty());
  EXPECT_THAT(hook.events, IsEmpty());
}

// Two octaves (24) lift the guide layout 40..52 to 64..76, inside the guide range 60..84, so 45
// becomes 69. Velocity 90/127 ≈ 0.709. Guide notes never reach the recorder.
TEST_F(NoteOutputTest, GuideNotesAreMovedIntoTheGuideRange) {
  routing.guideLow = 60;
  routing.guideHigh = 84;
  routing.guideLayoutLow = 40;
  routing.guideLayoutHigh = 52;
  out.noteOn(1, 45, 90, NoteSource::Guide);
  out.noteOff(1, 45, NoteSource::Guide);
  EXPECT_EQ(out.guideOctaveOffset(), 24);
  EXPECT_THAT(guide.events, ElementsAre("on 1 69 0.709", "off 1 69 tail"));
  EXPECT_THAT(user.events, IsEmpty());
  EXPECT_THAT(hook.events, IsEmpty());
}

// 62 is the expected note in every case. Silencing errors drops wrong notes from both sources, but
// only while the song runs. The memory game drops Player notes while the song runs but keeps Guide
// notes. Free play while muted drops everything. A dropped note is not recorded either.
TEST_F(NoteOutputTest, DropRules) {
  constexpr ExerciseMode kRhythm = ExerciseMode::PlayWithRhythm, kPractice = ExerciseMode::PracticeWithoutRhythm,
                         kMemory = ExerciseMode::MemoryGame;
  constexpr NoteSource kPlayer = NoteSource::Player, kGuide = NoteSource::Guide;
  struct Case {
    const char* what;
    bool silenceErrors, playFree, muted, running;
    ExerciseMode mode;
    int note;
    NoteSource source;
    bool sounds;
  };
  const Case cases[] = {
      {"silence errors drops a wrong note", true, false, false, true, kRhythm, 61, kPlayer, false},
      {"silence errors keeps an expected note", true, false, false, true, kRhythm, 62, kPlayer, true},
      {"silence errors drops wrong guide notes too", true, false, false, true, kPractice, 61, kGuide, false},
      {"silence errors only while the song runs", true, false, false, false, kRhythm, 61, kPlayer, true},
      {"silence errors ignored in the memory game when stopped", true, false, false, false, kMemory, 61, kPlayer, true},
      {"free play muted", false, true, true, false, kRhythm, 61, kPlayer, false},
      {"memory game while the song runs", false, false, false, true, kMemory, 62, kPlayer, false},
      {"memory game still plays the guide", false, false, false, true, kMemory, 62, kGuide, true},
  };
  for (const Case& c : cases) {
    routing.silenceErrors = c.silenceErrors;
    routing.playFree = c.playFree;
    routing.muted = c.muted;
    routing.songRunning = c.running;
    routing.practiceMode = c.mode;
    routing.expectedNote0 = 62;
    user.events.clear();
    guide.events.clear();
    hook.events.clear();
    out.noteOn(0, c.note, 100, c.source);
    EXPECT_EQ(user.events.size() + guide.events.size(), c.sounds ? 1u : 0u) << c.what;
    if (!c.sounds) {
      EXPECT_THAT(hook.events, IsEmpty()) << c.what;
    }
  }
}

// The null track slot is skipped, and each synth gets one allNotesOff on channel 1 with a tail. In
// MIDI out mode, each used channel gets a note-off for all 128 notes. Those channels come from the
// user instrument (0x82), the guide (0x85), track instrument 7 (0x87) and the song's used index 9
// (0x89). With playFree set, only one channel's 128 messages are sent.
TEST_F(NoteOutputTest, PanicSilencesEverySlotOrEveryChannel) {
  RecordingSynth track;
  out.setTrackSynths({&track, nullptr});
  out.allNotesOff();
  EXPECT_THAT(user.events, ElementsAre("alloff 1 tail"));
  EXPECT_THAT(guide.events, ElementsAre("alloff 1 tail"));
  EXPECT_THAT(track.events, ElementsAre("alloff 1 tail"));

  routing.midiOut = true;
  routing.userInstrument = 2;
  routing.guideInstrument = 5;
  routing.playFree = false;
  out.setTrackInstruments({7});
  out.setUsedByTheSong({false, false, false, false, false, false, false, false, false, true});
  out.allNotesOff();
  ASSERT_EQ(midi.messages.size(), 4u * 128);
  EXPECT_EQ(midi.messages[0], "82 00 00");
  EXPECT_EQ(midi.messages[127], "82 7f 00");
  EXPECT_EQ(midi.messages[128], "85 00 00");
  EXPECT_EQ(midi.messages[256], "87 00 00");
  EXPECT_EQ(midi.messages[384], "89 00 00");
  midi.messages.clear();
  routing.playFree = true;
  out.allNotesOff();
  EXPECT_EQ(midi.messages.size(), 128u);
}

// Switching to MIDI out silences the user synth and runs the release callback once. Afterwards a
// distance volume of 90 is sent only as CC 7. Compare ExpressionAndSongStop, which sets the same
// controls while already in MIDI out mode and also gets channel pressure. The user synth's single
// event stays the alloff, so the note did not reach it. Switching back sends 128 note-offs and
// runs the reload callback once.
TEST_F(NoteOutputTest, SwitchingMidiOutSilencesTheSideItLeaves) {
  int released = 0, reloaded = 0;
  out.setDistanceControls({DistanceControl{true, 0}, DistanceControl{false, 7}});
  out.switchMidiOut(true, [&] { ++released; }, [&] { ++reloaded; });
  EXPECT_THAT(user.events, ElementsAre("alloff 1 tail"));
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(routing.midiOut.load());
  out.sendDistanceVolume(0, 90);
  EXPECT_THAT(midi.messages, ElementsAre("b0 07 5a"));  // no channel pressure any more
  out.noteOn(0, 60, 100, NoteSource::Player);
  EXPECT_EQ(user.events.size(), 1u);  // the sampler slot is unbound

  midi.messages.clear();
  out.switchMidiOut(false, [&] { ++released; }, [&] { ++reloaded; });
  EXPECT_EQ(midi.messages.size(), 128u);
  EXPECT_EQ(reloaded, 1);
  EXPECT_FALSE(routing.midiOut.load());
}

// In synth mode, vibrato goes out as CC 1 on channel 1, and distance volume goes out as CC 11 on
// channel 5 with 300 clamped to 127. In MIDI out mode, vibrato uses the configured controller 21
// (0x15) on channel 5, and distance volume sends channel pressure followed by CC 7. Song stop
// sends CC 116 (0x74) with value 127 on channel 1.
TEST_F(NoteOutputTest, ExpressionAndSongStop) {
  out.sendVibrato(4, 64);
  out.sendDistanceVolume(4, 300);
  EXPECT_THAT(user.events, ElementsAre("cc 1 1 64", "cc 5 11 127"));

  routing.midiOut = true;
  routing.vibratoController = 21;
  out.setDistanceControls({DistanceControl{true, 0}, DistanceControl{false, 7}});
  out.sendVibrato(4, 64);
  out.sendDistanceVolume(4, 90);
  out.sendSongStop();
  EXPECT_THAT(midi.messages, ElementsAre("b4 15 40", "d4 5a", "b4 07 5a", "b0 74 7f"));
}

}  // namespace
}  // namespace sorvane
