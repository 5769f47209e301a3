/*
 * Tests ExerciseLoader, which reads an exercise from an XML file or from the text format. It fills
 * the Exercise, ExerciseSettings, MidiSong and ExerciseParameters it was given, and tells the
 * environment which instruments, key count, audio file and pitch to use. The fixture writes a
 * four-track MIDI file into a folder named after the running test, so each test reads its own
 * files. Each load replaces the previous load's messages, so one loader can be reused across
 * cases.
 */
#include "songs/exercise_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include "midi_bytes.h"

namespace sorvane {
namespace {

using test::smf;
using test::TrackBytes;

struct FakeEnvironment : RecordingExerciseEnvironment {
  FakeEnvironment() {
    // Piano (0) and Strings (2) start loaded, so an expected set without them shows that the
    // loader unloaded them; pitch starts at a value the loader must overwrite.
    names = {"Piano", "Flute", "Strings", "Guitar", "Drumset"};
    loaded = {0, 2};
    pitch = 99;
  }
};

struct LoaderFixture : ::testing::Test {
  Exercise ex;
  ExerciseSettings set;
  MidiSong song;
  ExerciseParameters par;
  FakeEnvironment env;
  ManualClock clock;
  // The loader is declared after every member it refers to, so those are constructed first.
  ExerciseLoader loader{ex, set, song, par, env, clock};
  std::string dir;

  void SetUp() override {
    dir = ::testing::TempDir() + "/exercise_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir.c_str(), 0755);
    // Melody C D E E (repeat) G, then a Flute and a drum track.
    write("song.mid", smf(1, 96, {TrackBytes().tempo(0, 500000).tempo(384, 1000000),
                                  TrackBytes().name(0, "eye").notes({60, 62, 64, 64}, 96).on(96, 67).off(192, 67),
                                  TrackBytes().name(0, "Flute").notes({72}, 768),
                                  TrackBytes().name(0, "Drums").notes({36}, 96)}));
  }
  std::string write(const std::string& name, const test::Bytes& b) {
    // Binary mode keeps the MIDI bytes unchanged; both overloads return the full path.
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    return dir + "/" + name;
  }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
  }
  std::vector<int> keys() const {
    std::vector<int> k;
    for (const ExerciseNote& n : ex.melody) k.push_back(n.keyIndex);
    return k;
  }
};

// Pipes in the title and in lyric text become line breaks, as the expectations below show.
const char* kFullXml = R"(<song>
  <midiFile>song.mid</midiFile><mp3File>song.mp3</mp3File>
  <level>2</level><title>Ode|to Joy</title><composer>Trad.</composer>
  <tempo>120</tempo><tonality>C</tonality><minimumRest>0.9</minimumRest>
  <transpose>3</transpose><mp3OffsetMS>250</mp3OffsetMS><countDown>2</countDown>
  <metronome><length>4</length><loop><note>2,44,0.7,80,4</note><note>2,44,1.5,80,4</note></loop></metronome>
  <lyrics><line><pos>1-3.5</pos><text>Joy|ful</text></line></lyrics>
</song>)";

TEST_F(LoaderFixture, XmlExerciseFillsEverything) {
  write("song.mp3", std::string("x"));
  clock.setMicros(5'000'000);
  ASSERT_EQ(loader.load(write("ode.xml", std::string(kFullXml))), ExerciseLoader::Result::Loaded);
  EXPECT_TRUE(loader.messages().empty()) << loader.messages()[0];
  EXPECT_TRUE(ex.loaded);
  EXPECT_EQ(ex.title, "Ode\nto Joy");
  EXPECT_EQ(ex.level, 2);
  EXPECT_EQ(ex.countDown, 2);
  // The repeated E shows as key 0, and the gap before G as a rest.
  EXPECT_EQ(keys(), (std::vector<int>{1, 2, 3, 0, kRestKey, 5}));
  EXPECT_EQ(ex.layouts[0].offsets, (std::vector<int>{0, 2, 4, 5, 7}));
  EXPECT_EQ(env.keys, 5);
  // Five layout offsets give five keys, passed both to the environment and to the parameters.
  EXPECT_EQ(par.numberOfKeys, 5);
  // Metronome loop: 1-based beats, ends wrapped into the loop.
  ASSERT_EQ(ex.metronome.size(), 2u);
  EXPECT_EQ(ex.metronome[0].instrument, 1);
  EXPECT_FLOAT_EQ(ex.metronome[0].start, 3.0f);
  EXPECT_FLOAT_EQ(ex.metronome[0].end, 3.7f);
  EXPECT_FLOAT_EQ(ex.metronome[1].end, 0.5f);
  ASSERT_EQ(ex.lyrics.size(), 1u);
  EXPECT_EQ(ex.lyrics[0].text, "Joy\nful");
  EXPECT_FLOAT_EQ(ex.lyrics[0].end, 3.5f);
  // Instruments: Flute (track and metronome), Drumset; Piano and Strings unloaded.
  EXPECT_EQ(env.loaded, (std::set<int>{1, 4}));
  EXPECT_EQ(par.metronomeVolume, 2);
  EXPECT_EQ(env.audio, dir + "/song.mp3");
  EXPECT_EQ(env.pitch, 3);
  // mp3OffsetMS 250 at 120 per minute, 500 ms a quarter, is half a quarter, stored as 500
  // thousandths of a quarter.
  EXPECT_EQ(set.audioOffsetMilliQuarters, 500);
  // The run starts at the clock's 5000 ms plus the count-down of 2 quarters at 500 ms each.
  EXPECT_DOUBLE_EQ(set.runStartMillis, 5000 + 2 * 500);
  // The file's tempo map (120, then 60 from quarter 4) drives the beat times.
  ASSERT_TRUE(song.followTempoMap);
  ASSERT_EQ(set.beatTimes.size(), 9u);  // song length 8 quarters (Flute track)
  // Beat times are seconds from the start: quarter 4 is at 4 × 0.5 = 2.0 s, and after the change
  // to 60 per minute quarter 5 comes one second later. Nine entries cover quarters 0 to 8, since
  // the Flute note of 768 ticks at 96 per quarter lasts 8 quarters.
  EXPECT_DOUBLE_EQ(set.beatTimes[4], 2.0);
  EXPECT_DOUBLE_EQ(set.beatTimes[5], 3.0);
  EXPECT_FLOAT_EQ(ex.songLength, 8.0f);
  EXPECT_EQ(set.memorySpan, 2);
  // Key state: keys 1..3 and 5 used; semitone possible between keys with a gap.
  EXPECT_EQ(ex.keyState.used, (std::vector<bool>{true, true, true, true, false, true}));
  EXPECT_EQ(ex.keyState.semitoneMarker, (std::vector<int>{0, 2, 2, 0, 2, 0}));
  EXPECT_FLOAT_EQ(ex.shortestNote, 1.0f - 1.0f / 64);
}

TEST_F(LoaderFixture, XmlTempoSettings) {
  struct Case {
    const char* elements;
    int tempo;
    float tempoFloat, base, reference;
    size_t messages;
  } cases[] = {
      {"<tempo>72.5</tempo>", 73, 72.5f, 72.5f, 72.5f, 0},
      {"<tempo>100</tempo><adaptMidiTempo>600</adaptMidiTempo>", 500, 500, 600, 100, 0},
      {"<tempo>0</tempo>", 80, 80, 80, 80, 1},
  };
  // 72.5 rounds to 73 while tempoFloat keeps the fraction; with adaptMidiTempo the playing tempo
  // becomes 500 and the file's tempo stays as reference; tempo 0 falls back to 80 with one
  // message.
  for (const Case& c : cases) {
    std::string xml = std::string("<song><midiFile>song.mid</midiFile>") + c.elements + "</song>";
    ASSERT_EQ(loader.load(write("t.xml", xml)), ExerciseLoader::Result::Loaded);
    EXPECT_EQ(set.tempo, c.tempo) << c.elements;
    EXPECT_FLOAT_EQ(set.tempoFloat, c.tempoFloat) << c.elements;
    EXPECT_FLOAT_EQ(set.playingTempoBase, c.base) << c.elements;
    EXPECT_FLOAT_EQ(set.referenceTempo, c.reference) << c.elements;
    EXPECT_EQ(loader.messages().size(), c.messages) << c.elements;
    // Without a metronome or title element, the metronome is empty and the default title is used.
    EXPECT_EQ(ex.metronomeLength, 0.0f);
    EXPECT_TRUE(ex.metronome.empty());
    EXPECT_EQ(ex.title, "Unknown Title");
  }
}

TEST_F(LoaderFixture, XmlRefusals) {
  struct Case {
    const char* text;
    ExerciseLoader::Result result;
    std::string message;
  } cases[] = {
      {"<song><title>x</title>", ExerciseLoader::Result::Failed, "failed to load XML"},
      {"<exercise/>", ExerciseLoader::Result::Failed, "not valid sorvane xml file"},
      {"<song/>", ExerciseLoader::Result::MidiMissing, "Midi file not found"},
      {"<song><midiFile>gone.mid</midiFile></song>", ExerciseLoader::Result::MidiMissing, "Midi file not found: "},
  };
  for (const Case& c : cases) {
    std::string path = write("bad.xml", std::string(c.text));
    EXPECT_EQ(loader.load(path), c.result) << c.text;
    ASSERT_EQ(loader.messages().size(), 1u);
    // rfind from position 0 tests that the message starts with the path, a colon and the expected
    // text; for a named MIDI file that is missing, the text goes on after the colon.
    EXPECT_EQ(loader.messages()[0].rfind(path + ": " + c.message, 0), 0u) << loader.messages()[0];
    // A refused file leaves the exercise marked not loaded.
    EXPECT_FALSE(ex.loaded);
  }
}

TEST_F(LoaderFixture, XmlChordsAndTheLayoutFittedByOctaves) {
  env.low = 72;  // the instrument starts an octave above the melody
  std::string xml = R"(<song><midiFile>song.mid</midiFile><title>T</title><transpose>-14</transpose>
    <chords><chord><name>C</name><triggerNote>62</triggerNote><note>48</note><note>52</note></chord>
            <chord><name>empty</name></chord></chords></song>)";
  ASSERT_EQ(loader.load(write("c.xml", xml)), ExerciseLoader::Result::Loaded);
  // The set is named from the title with _chords appended, and the chord with no notes is still
  // kept as the second entry.
  EXPECT_EQ(set.chordSetName, "T_chords");
  ASSERT_EQ(set.chords.size(), 2u);
  EXPECT_EQ(set.chords[1].name, "empty");
  EXPECT_TRUE(set.chordsPresent);
  EXPECT_EQ(keys(), (std::vector<int>{3, 1, 5, 0, kRestKey, 7}));
  // -14 from the file; the lowest key (a chord key, offset -1 at root 60) must reach 72.
  EXPECT_EQ(par.transpose, 22);
}

TEST_F(LoaderFixture, TextMelodyWithMarksLyricsAndSkippedKeys) {
  const char* text =
      "{3;Frere Jacques;Trad.}\n"
      "4\n"
      "60,100,102,0,2,4,5,7:\n"
      "90.4 0 4\n"
      "2,44,0.5,70,1\n"
      "-3,120\n"
      "-2,2,65,0,2,4:\n"
      "-1\n"
      "0, a comment\n"
      "-2\n"
      "-4,_solo\n"
      "1,3,1\n"
      "-3\n"
      "2,4,0.5\n"
      "-4\n"
      "3,-4,2\n"
      "-1\n";
  // The last argument is the name that prefixes messages, as the duration test shows.
  ASSERT_EQ(loader.loadTextFromString(text, dir, "fj.csv"), ExerciseLoader::Result::Loaded);
  EXPECT_TRUE(loader.messages().empty()) << loader.messages()[0];
  // The braced header gives level, title and composer, separated by semicolons.
  EXPECT_EQ(ex.title, "Frere Jacques");
  EXPECT_EQ(ex.composer, "Trad.");
  EXPECT_EQ(ex.level, 3);
  EXPECT_EQ(set.tempo, 90);
  EXPECT_FLOAT_EQ(set.tempoFloat, 90.4f);
  EXPECT_EQ(set.audioOffsetMs, 120);
  EXPECT_EQ(set.diatonicNotes, (std::vector<int>{0, 2, 0, 2, 4, 5, 7}));
  ASSERT_EQ(ex.layouts.size(), 2u);
  EXPECT_EQ(ex.layouts[0].offsets, (std::vector<int>{0, 2, 4, 5, 7}));
  // The second layout, from the -2 line, starts at quarter 2 with root 65.
  EXPECT_FLOAT_EQ(ex.layouts[1].start, 2.0f);
  EXPECT_EQ(ex.layouts[1].root, 65);
  ASSERT_EQ(ex.metronome.size(), 1u);
  EXPECT_EQ(ex.metronome[0].instrument, 1);
  EXPECT_FLOAT_EQ(ex.metronome[0].start, 0.0f);
  ASSERT_EQ(ex.melody.size(), 4u);
  const ExerciseNote& a = ex.melody[0];
  EXPECT_EQ(a.keyIndex, 1);
  EXPECT_EQ(a.tag, 0);
  EXPECT_EQ(a.phraseMark, 1);
  EXPECT_EQ(a.lyric, "_solo");
  EXPECT_FALSE(a.unscored);
  // The second note is unscored but still carries the lyric set before the first; the third has no
  // lyric.
  EXPECT_TRUE(ex.melody[1].unscored);
  EXPECT_EQ(ex.melody[1].lyric, "_solo");
  EXPECT_FLOAT_EQ(ex.melody[1].start, 1.0f);
  EXPECT_EQ(ex.melody[2].keyIndex, -2);
  EXPECT_EQ(ex.melody[2].lyric, "");
  EXPECT_EQ(ex.melody[3].keyIndex, kRestKey);
  EXPECT_FLOAT_EQ(ex.melody[3].start, 3.5f);
  EXPECT_FLOAT_EQ(ex.songLength, 4.0f);
  EXPECT_TRUE(ex.keyState.semitonesUsed);
  // Only instrument 1 stays loaded; the initially loaded 0 and 2 are dropped.
  EXPECT_EQ(env.loaded, (std::set<int>{1}));
}

TEST_F(LoaderFixture, TextTempoZeroRunsFastWithoutMetronome) {
  // A title line without braces is taken whole and the composer becomes the text NULL; tempo 0
  // sets 500 and leaves no metronome.
  ASSERT_EQ(loader.loadTextFromString("Scale\n0\n60,0,2,4:\n0.2 0 4\n-1\n1,1,1\n1,2,1\n", dir, "s.csv"),
            ExerciseLoader::Result::Loaded);
  EXPECT_EQ(ex.title, "Scale");
  EXPECT_EQ(ex.composer, "NULL");
  EXPECT_EQ(set.tempo, 500);
  EXPECT_EQ(ex.metronomeLength, 0.0f);
  EXPECT_EQ(keys(), (std::vector<int>{1, 2}));  // no final rest without "-1"
}

// Numbers beyond any song length are refused as numbers, before anything
// converts them to an integer; a long but representable song is cut with a
// message that states its length.
TEST_F(LoaderFixture, TextDurationsOutOfRange) {
  struct Case {
    const char* duration;
    std::vector<int> keys;
    std::vector<std::string> messages;
  } cases[] = {
      {"1e23", {1}, {}},
      {"nan", {1}, {}},
      {"-inf", {1}, {}},
      {"2e6", {1, 2},
       {"s.csv: the song is 2000001 quarters long; timing is kept for the first 1048576"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    // Only the last note's duration varies; the first note always lasts 1 quarter.
    const std::string text = std::string("Scale\n0\n60,0,2,4:\n0.2 0 4\n-1\n1,1,1\n1,2,") + c.duration + "\n";
    ASSERT_EQ(loader.loadTextFromString(text, dir, "s.csv"), ExerciseLoader::Result::Loaded);
    // 1e23, NaN and -inf drop the note without a message. 2e6 keeps it, and the reported length of
    // 2000001 is the first note's 1 plus 2000000, with timing kept only for the first 1048576
    // quarters.
    EXPECT_EQ(keys(), c.keys);
    EXPECT_EQ(loader.messages(), c.messages);
  }
}

TEST_F(LoaderFixture, TextWithMidiFileReadsLyricLines) {
  write("song.mp3", std::string("x"));
  const char* text =
      "{1;Ode;Beethoven;song.mid;song.mp3}\n4\n60,0,2,4,5,7:\n120 0 4\n-1\n"
      "0 header line skipped\n1-2.5 Freu|de\n3-4 schoner\n-1\n";
  // The header's fourth and fifth fields name the MIDI and MP3 files beside the text file; the
  // melody then comes from the MIDI file and gives the same keys as the XML test.
  ASSERT_EQ(loader.load(write("ode.csv", std::string(text))), ExerciseLoader::Result::Loaded);
  EXPECT_TRUE(loader.messages().empty()) << loader.messages()[0];
  EXPECT_TRUE(song.melodyFromMidi);
  EXPECT_EQ(keys(), (std::vector<int>{1, 2, 3, 0, kRestKey, 5}));
  // After the melody's -1, the line starting with 0 is skipped. Each later line up to the final -1
  // gives a span and its text, with | as a line break.
  ASSERT_EQ(ex.lyrics.size(), 2u);
  EXPECT_EQ(ex.lyrics[0].text, "Freu\nde");
  EXPECT_FLOAT_EQ(ex.lyrics[0].end, 2.5f);
  EXPECT_EQ(ex.lyrics[1].text, "schoner");
  EXPECT_EQ(env.audio, dir + "/song.mp3");
}

TEST_F(LoaderFixture, MissingOrUnreadableFile) {
  // Folders named like exercise files exist as paths but cannot be read as files.
  ASSERT_EQ(system(("mkdir -p '" + dir + "/folder.csv' '" + dir + "/folder.xml'").c_str()), 0);
  const std::string why = "is a directory, not a file";
  struct Case {
    std::string path, message;
  } cases[] = {
      {dir + "/none.csv", dir + "/none.csv: Unable to open exercise"},
      {dir + "/folder.csv", dir + "/folder.csv: Unable to open exercise: " + why},
      {dir + "/folder.xml", dir + "/folder.xml: failed to load XML (" + dir + "/folder.xml: " + why + ")"},
      {"/dev/zero.csv", "/dev/zero.csv: Unable to open exercise"},
  };
  // A missing file gets no reason. A folder adds one, after a colon for text and in parentheses
  // after the XML message; /dev/zero.csv names no existing file, so it gets the plain message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(loader.load(c.path), ExerciseLoader::Result::Failed);
    EXPECT_EQ(loader.messages(), std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace sorvane
