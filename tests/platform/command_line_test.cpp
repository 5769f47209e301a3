/*
 * Checks parseStartFlags against a table of argument lists. The single-dash flags match only in
 * exact case, the double-dash long forms map to the same flags, and repeats are harmless.
 * Unrecognised words are collected in order. isInstrumentCommandLine rejects bare words, a lone
 * "-" and unknown double-dash options, but keeps unknown single-dash words.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace sorvane {

// "--jack" sets the asio flag. "-MIDI" and "-asio_on" are unknown yet still count as an instrument
// command line.
TEST(StartFlags, AnyCombinationAndOrderUnknownFlagsCollected) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    bool asio, midi, record, instrument;
    Args unknown;
  } cases[] = {
      {{}, false, false, false, true, {}},
      {{"-ASIO_ON"}, true, false, false, true, {}},
      {{"-midi"}, false, true, false, true, {}},
      {{"-ASIO_ON", "-midi"}, true, true, false, true, {}},
      {{"-midi", "-ASIO_ON", "-midi"}, true, true, false, true, {}},
      {{"-recordGaze", "-midi"}, false, true, true, true, {}},
      {{"-MIDI", "-midi"}, false, true, false, true, {"-MIDI"}},
      {{"-asio_on"}, false, false, false, true, {"-asio_on"}},
      {{"inspect", "x.sfz"}, false, false, false, false, {"inspect", "x.sfz"}},
      {{"-midi", "--frames"}, false, true, false, false, {"--frames"}},
      {{"-"}, false, false, false, false, {"-"}},
      {{"--midi", "--jack"}, true, true, false, true, {}},
      {{"--record-gaze", "-midi"}, false, true, true, true, {}},
      {{"--midi", "--frobnicate"}, false, true, false, false, {"--frobnicate"}},
  };
  for (const auto& c : cases) {
    StartFlags f = parseStartFlags(c.args);
    SCOPED_TRACE(c.args.empty() ? "<none>" : c.args[0]);
    EXPECT_EQ(f.asio, c.asio);
    EXPECT_EQ(f.midi, c.midi);
    EXPECT_EQ(f.recordGaze, c.record);
    EXPECT_EQ(f.unknown, c.unknown);
    EXPECT_EQ(isInstrumentCommandLine(c.args), c.instrument);
  }
  StartFlags all = parseStartFlags({"--record-gaze", "--midi", "--jack"});
  // The canonical words come out in a fixed order, whatever order the flags were given in.
  EXPECT_EQ(startFlagWords(all), (std::vector<std::string>{"-ASIO_ON", "-midi", "-recordGaze"}));
}

}  // namespace sorvane
