/*
 * Builds a temporary folder of song files, some valid and some broken, and checks what runInspect
 * returns and prints for each. With --json, each case names a file, the exit status expected, and
 * a fragment that must appear somewhere in standard output. The layered song is checked twice
 * because the instrument number between its two fragments is left unchecked. The plain-text output
 * and the error stream are checked last.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "cli/inspect.h"
#include "midi_bytes.h"

namespace sorvane {
namespace {

using test::smf;
using test::TrackBytes;

TEST(InspectSongs, ExitStatusAndMessagesPerFile) {
  std::string dir = ::testing::TempDir() + "/inspect_songs";
  // The result is ignored. If the folder is left from an earlier run, the files below are simply
  // rewritten.
  mkdir(dir.c_str(), 0755);
  // At 600000 microseconds per quarter the tempo is 60000000 / 600000 = 100 bpm. At division 96
  // each 96-tick note lasts one quarter, so the JSON reports keys 1 and 3 starting at quarters 0
  // and 1.
  test::Bytes mid = smf(1, 96, {TrackBytes().name(0, "eye").tempo(0, 600000).notes({60, 64}, 96)});
  std::ofstream(dir + "/s.mid", std::ios::binary).write(reinterpret_cast<const char*>(mid.data()), mid.size());
  std::ofstream(dir + "/bad.mid") << "not midi";
  std::ofstream(dir + "/ok.xml") << "<song><midiFile>s.mid</midiFile><title>T</title></song>";
  // x.mid is never written, so this song fails with status 1 and the not-found message.
  std::ofstream(dir + "/gone.xml") << "<song><midiFile>x.mid</midiFile></song>";
  std::ofstream(dir + "/t.csv") << "Scale\n4\n60,0,4:\n100 0 4\n-1\n1,1,1\n1,2,1\n-1\n";
  // The track named eye supplies the two melody notes, and the Piano track supplies the three
  // accompaniment notes counted in the layers report.
  test::Bytes layered = smf(1, 96, {TrackBytes().name(0, "eye").tempo(0, 600000).notes({60, 64}, 96),
                                    TrackBytes().name(0, "Piano").notes({48, 52, 55}, 96)});
  std::ofstream(dir + "/layered.mid", std::ios::binary)
      .write(reinterpret_cast<const char*>(layered.data()), layered.size());
  std::ofstream(dir + "/layered.xml") << "<song><midiFile>layered.mid</midiFile><metronome><length>4</length>"
                                         "<loop><note>11,37,0.25,90,1</note></loop></metronome></song>";
  struct Case {
    std::string file;
    int status;
    std::string inJson;
  } cases[] = {
      {"s.mid", 0, R"("tempoMap":[{"position":0,"bpm":100}])"},
      {"s.mid", 0, R"("melody":[{"key":1,"start":0,"duration":1},{"key":3,"start":1,"duration":1}])"},
      {"bad.mid", 1, R"("ok":false)"},
      {"ok.xml", 0, R"("title":"T")"},
      {"gone.xml", 1, "Midi file not found"},
      {"t.csv", 0, R"("songLength":2.5)"},
      // What should sound: the MIDI track on its instrument's channel, the metronome at its level.
      {"layered.xml", 0, R"("layers":{"melody":2,"accompaniment":[{"track":"Piano","instrument":)"},
      {"layered.xml", 0, R"("notes":3,"sounds":true}],"recording":"","metronome":{"notes":1,"loopQuarters":4,"level":6})"},
  };
  // Each case reruns runInspect on fresh streams, so s.mid and layered.xml are inspected twice.
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runInspect({dir + "/" + c.file, "--json"}, out, err), c.status) << c.file;
    EXPECT_NE(out.str().find(c.inJson), std::string::npos) << c.file << ": " << out.str();
  }
  std::ostringstream layers, none;
  EXPECT_EQ(runInspect({dir + "/layered.xml"}, layers, none), 0);
  EXPECT_NE(layers.str().find("metronome: 1 notes in a 4-quarter loop on"), std::string::npos) << layers.str();
  std::ostringstream out, err;
  // Without --json the failure reaches the error stream, prefixed with the file name.
  EXPECT_EQ(runInspect({dir + "/gone.xml"}, out, err), 1);
  EXPECT_NE(err.str().find("gone.xml: Midi file not found"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace sorvane
