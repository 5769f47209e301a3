#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace sorvane {

TEST(StartFlags, WholeArgumentStringMustMatchExactly) {
  struct Case {
    std::vector<std::string> args;
    bool asio, midi, instrument;
  } cases[] = {
      {{}, false, false, true},
      {{"-ASIO_ON"}, true, false, true},
      {{"-midi"}, false, true, true},
      {{"-ASIO_ON", "-midi"}, false, false, false},  // both: neither
      {{"-midi", "-midi"}, false, false, false},
      {{"-MIDI"}, false, false, false},
      {{"-midi "}, false, false, false},
      {{"-asio_on"}, false, false, false},
      {{"inspect", "x.sfz"}, false, false, false},
  };
  for (const auto& c : cases) {
    StartFlags f = parseStartFlags(c.args);
    std::string label = c.args.empty() ? "<none>" : c.args[0];
    EXPECT_EQ(f.asio, c.asio) << label;
    EXPECT_EQ(f.midi, c.midi) << label;
    EXPECT_EQ(isInstrumentCommandLine(c.args), c.instrument) << label;
  }
}

}  // namespace sorvane
