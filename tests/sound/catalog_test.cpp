// The instrument catalog readers and the loading of entries into slots.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/instrument_catalog.h"
#include "sound/instrument_loader.h"
#include "sound/sfz_sound.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Gathers each line a catalog or loader reports, so tests compare the exact message sequence; the
// sink captures this, so the Log must outlive every use of it.
struct Log {
  std::vector<std::string> lines;
  InstrumentCatalog::LogSink sink() {
    return [this](const std::string& l) { lines.push_back(l); };
  }
};

TEST(CatalogXml, ReadsEveryFieldAndDefaultsMissingOnes) {
  InstrumentCatalog catalog;
  Log log;
  // The root ends in a slash because file names are appended to it directly.
  ASSERT_TRUE(catalog.load(std::string(SORVANE_TEST_DATA) + "/catalog/", log.sink()));
  ASSERT_EQ(catalog.size(), 2);
  const InstrumentEntry& flute = catalog.entries()[0];
  EXPECT_EQ(flute.name, "Flute");
  EXPECT_EQ(flute.nameGr, "Φλάουτο");
  EXPECT_EQ(flute.soundfont, "flute.sfz");
  EXPECT_EQ(flute.iconPath, std::string(SORVANE_TEST_DATA) + "/catalog/icons/flute.png");
  EXPECT_EQ(flute.lowerNote, 60);
  EXPECT_EQ(flute.higherNote, 96);
  EXPECT_EQ(flute.octave, 5);
  EXPECT_EQ(flute.maxVelocity, 100);
  EXPECT_FLOAT_EQ(flute.volume, 0.7f);
  // The second entry checks the values the reader fills in for fields the file leaves out: notes
  // 21..108, octave 4, volume 1 and no icon.
  const InstrumentEntry& bare = catalog.entries()[1];
  EXPECT_EQ(bare.name, "Only a name");
  EXPECT_EQ(bare.soundfont, "piano.sfz");
  EXPECT_EQ(bare.lowerNote, 21);
  EXPECT_EQ(bare.higherNote, 108);
  EXPECT_EQ(bare.octave, 4);
  EXPECT_FLOAT_EQ(bare.volume, 1.0f);
  EXPECT_TRUE(bare.iconPath.empty());
  // A well-formed catalog reports nothing at all.
  EXPECT_TRUE(log.lines.empty());
}

TEST(CatalogXml, WithoutInstrumentsElementIsEmptyAndMoreThan49AreRefused) {
  InstrumentCatalog empty;
  Log log;
  // A root element other than instruments is read as success with no entries, not as an error.
  EXPECT_TRUE(empty.loadXmlText("<sounds><sound/></sounds>", "/r/", "sounds.xml", log.sink()));
  EXPECT_EQ(empty.size(), 0);

  std::string xml = "<instruments>";
  // Builds 52 entries, i0 to i51; only i0 to i48 are kept, and one log line is written however
  // many are refused.
  for (int i = 0; i < 52; ++i) xml += "<sound><name>i" + std::to_string(i) + "</name></sound>";
  xml += "</instruments>";
  InstrumentCatalog many;
  many.loadXmlText(xml, "/r/", "sounds.xml", log.sink());
  EXPECT_EQ(many.size(), 49);
  EXPECT_EQ(many.entries().back().name, "i48");
  EXPECT_EQ(log.lines, std::vector<std::string>{"Cannot add more than 49 instruments"});
}

TEST(CatalogTxt, ReadsLinesSkipsShortOnesAndStopsAt49) {
  std::string text = "name,soundfont,lower,higher,octave,maxVel,volume\r\n"
                     "Grand,grand.sfz,21,108,4,127,0.8\r\n"
                     "Broken,broken.sfz,21,108\r\n";
  // These 49 lines plus Grand make 50 valid entries, so I48 is the one refused by the 49 limit.
  for (int i = 0; i < 49; ++i) text += "I" + std::to_string(i) + ",x.sfz,0,127,4,127,1\n";
  InstrumentCatalog catalog;
  Log log;
  catalog.loadTxtText(text, "/res/", "/res/sounds.txt", log.sink());
  ASSERT_EQ(catalog.size(), 49);
  const InstrumentEntry& grand = catalog.entries()[0];
  EXPECT_EQ(grand.name, "Grand");
  EXPECT_EQ(grand.soundfont, "grand.sfz");
  EXPECT_FLOAT_EQ(grand.volume, 0.8f);
  // In the text format the icon path is built from the root, the icons folder and the entry name.
  EXPECT_EQ(grand.iconPath, "/res/icons/Grand.png");
  EXPECT_EQ(catalog.entries()[1].name, "I0");
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "/res/sounds.txt:3: skipped: expected name,soundfont,lowerNote,"
                           "higherNote,octave,maxVelocity,volume",
                           "Cannot add more than 49 instruments"}));
}

// Each test gets its own temporary root with an Instruments folder, removed again in TearDown.
class CatalogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process and test name: ctest runs tests as parallel processes, and an
    // address is no unique name (under AddressSanitizer every process puts
    // the fixture at the same one).
    dir = fs::temp_directory_path() /
          ("sorvane_catalog_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "Instruments");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    // Binary mode writes the text byte for byte; the temporary stream is flushed and closed at the
    // end of the statement, before anything reads the file.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string root() const { return dir.string() + "/"; }
  fs::path dir;
};

// Without any catalog file load returns false but still leaves one piano covering notes 0..127, so
// a caller always has an instrument to play.
TEST_F(CatalogFiles, NoCatalogFileGivesTheDefaultPiano) {
  InstrumentCatalog catalog;
  Log log;
  EXPECT_FALSE(catalog.load(root(), log.sink()));
  ASSERT_EQ(catalog.size(), 1);
  EXPECT_EQ(catalog.entries()[0].name, "piano");
  EXPECT_EQ(catalog.entries()[0].lowerNote, 0);
  EXPECT_EQ(catalog.entries()[0].higherNote, 127);
  EXPECT_EQ(log.lines, std::vector<std::string>{"sounds.txt not found. Opening default instruments..."});
}

// Each folder is reported by its full path, xml before txt, and is then treated as absent, which
// ends in the same fallback as a missing file.
TEST_F(CatalogFiles, CatalogFilesThatAreFoldersAreNamedAndTheDefaultPianoUsed) {
  fs::create_directories(dir / "sounds.xml");
  fs::create_directories(dir / "sounds.txt");
  InstrumentCatalog catalog;
  Log log;
  EXPECT_FALSE(catalog.load(root(), log.sink()));
  ASSERT_EQ(catalog.size(), 1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{root() + "sounds.xml: is a directory, not a file",
                                                  root() + "sounds.txt: is a directory, not a file",
                                                  "sounds.txt not found. Opening default instruments..."}));
}

// The unclosed name element makes the XML fail; load falls back to the text file and returns true,
// with exactly one line naming sounds.xml.
TEST_F(CatalogFiles, BrokenXmlIsReportedAndTheTextCatalogUsed) {
  write("sounds.xml", "<instruments><sound><name>x</sound>");
  write("sounds.txt", "heading\nGrand,grand.sfz,21,108,4,127,0.8\n");
  InstrumentCatalog catalog;
  Log log;
  EXPECT_TRUE(catalog.load(root(), log.sink()));
  ASSERT_EQ(catalog.size(), 1);
  EXPECT_EQ(catalog.entries()[0].name, "Grand");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("sounds.xml"), std::string::npos) << log.lines[0];
}

// The layout's keys run from 36 to 50, and the transposition moves by octaves until they fit the
// instrument's lower..higher range: for 48..72, adding 12 gives 48..62; for 0..40, subtracting 12
// gives 24..38; for 60..90, two steps give 60..74.
TEST(OctaveFitting, RaisesOrLowersTheSongByOctavesIntoTheRange) {
  KeyLayout layout;
  layout.root = 36;
  layout.offsets = {0, 2, 4, 5, 7, 9, 11, 14};  // 36..50
  struct Case {
    int lower, higher, transposition, expected;
    std::vector<std::string> log;
  } cases[] = {
      {48, 72, 0, 12, {"octave++"}},
      {0, 127, 0, 0, {}},
      {0, 40, 0, -12, {"octave--"}},
      {60, 90, 0, 24, {"octave++", "octave++"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    int t = fitTranspositionByOctaves(layout, c.transposition, c.lower, c.higher,
                                      [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(t, c.expected) << c.lower << ".." << c.higher;
    // Each octave step writes one line, so the log also counts the steps taken.
    EXPECT_EQ(lines, c.log);
  }
}

// A 16-bit mono WAV of a short 440 Hz tone.
void writeToneWav(const fs::path& path) {
  const int frames = 4800;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  // The RIFF size counts the 36 header bytes after this field plus 9600 data bytes.
  u32(36 + frames * 2);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  // Byte rate is 48000 frames times 2 bytes, and the block align that follows is 2 bytes for one
  // 16-bit channel.
  u32(96000);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(frames * 2);
  // An amplitude of 8000 is about a quarter of 16-bit full scale.
  for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(
      8000 * std::sin(2 * M_PI * 440 * i / 48000.0))));
}

TEST_F(CatalogFiles, InitialLoadFillsTheSlotsAndMarksTheEngineReady) {
  writeToneWav(dir / "Instruments" / "tone.wav");
  // The interface instrument is read from interfaceSounds.sfz; its one-shot region on key 0 is the
  // click sounded at the end of this test.
  write("Instruments/interfaceSounds.sfz", "<region> sample=tone.wav key=0 loop_mode=one_shot\n");
  write("Instruments/tone.sfz", "<region> sample=tone.wav lokey=0 hikey=127 pitch_keycenter=69\n");
  write("sounds.xml", "<instruments><sound><name>Tone</name><soundfont>tone.sfz</soundfont>"
                      "<volume>0.8</volume></sound></instruments>");
  InstrumentCatalog catalog;
  Log log;
  ASSERT_TRUE(catalog.load(root(), log.sink()));
  ManualClock clock;
  AudioEngine engine(clock);
  InstrumentLoader loader(engine, root(), log.sink());
  // In this test and the MIDI-out one the returned value is the volume times ten (0.8 gives 8, 1.5
  // gives 15), and the user gain below is 8 to the power 1.4 over 10, about 1.84.
  EXPECT_EQ(loader.initialLoad(catalog, 0, true, InstrumentCatalog::kInitialGuideIndex, false), 8);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Loading tone.sfz", "Loaded tone.sfz",
                                                 "Thread Setup Complete"}));
  EXPECT_TRUE(engine.instrumentsLoaded());
  EXPECT_TRUE(engine.synthsUsable());
  EXPECT_DOUBLE_EQ(loader.progress(), 1.0);
  EXPECT_NEAR(engine.userGain(), std::pow(8.0, 1.4) / 10, 1e-5);
  ASSERT_NE(engine.synth(AudioEngine::kMainSlot), nullptr);
  ASSERT_NE(engine.synth(AudioEngine::kInterfaceSlot), nullptr);
  // The initial guide index is not in this one-entry catalog, so only the main and interface slots
  // get synthesizers.
  EXPECT_EQ(engine.synth(AudioEngine::kGuideSlot), nullptr);  // index 13 is not in the catalog

  // The loaded instrument sounds through the engine.
  engine.synth(AudioEngine::kMainSlot)->noteOn(1, 69, 0.8f);
  // 512 interleaved stereo frames.
  std::vector<float> block(2 * 512);
  engine.audioOut(block.data(), 512, 2);
  float peak = 0;
  for (float v : block) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01f);

  // The interface synthesizer sounds a button's click (note 0 on channel 1).
  engine.synth(AudioEngine::kMainSlot)->allNotesOff(1, false);
  engine.noteOn(AudioEngine::kInterfaceSlot, 1, 0, 0.3f);
  std::fill(block.begin(), block.end(), 0.0f);
  engine.audioOut(block.data(), 512, 2);
  peak = 0;
  for (float v : block) peak = std::max(peak, std::fabs(v));
  // The threshold is lower than above because the click is sounded at velocity 0.3.
  EXPECT_GT(peak, 0.001f);
}

// A stop request during the start's load: the instrument being loaded when it
// comes is dropped before its samples, nothing later loads, and the engine is
// not marked ready.
TEST_F(CatalogFiles, CancelStopsTheInitialLoadBeforeTheNextFile) {
  writeToneWav(dir / "Instruments" / "tone.wav");
  write("Instruments/interfaceSounds.sfz", "<region> sample=tone.wav key=0 loop_mode=one_shot\n");
  write("Instruments/tone.sfz", "<region> sample=tone.wav lokey=0 hikey=127 pitch_keycenter=69\n");
  write("sounds.xml", "<instruments><sound><soundfont>tone.sfz</soundfont></sound>"
                      "<sound><soundfont>tone.sfz</soundfont></sound></instruments>");
  InstrumentCatalog catalog;
  ASSERT_TRUE(catalog.load(root(), [](const std::string&) {}));
  ManualClock clock;
  AudioEngine engine(clock);
  std::vector<std::string> lines;
  InstrumentLoader* self = nullptr;
  // The stop comes from the log line announcing the first instrument, so it lands after that
  // instrument is chosen but before its samples are read.
  InstrumentLoader loader(engine, root(), [&](const std::string& line) {
    lines.push_back(line);
    if (line == "Loading tone.sfz") self->cancel();
  });
  // The sink needs the loader's address, which exists only once the loader is built, so the
  // pointer is filled in afterwards.
  self = &loader;
  // A cancelled load returns -1; guide index 1 names the second tone entry, which must never load.
  EXPECT_EQ(loader.initialLoad(catalog, 0, true, 1, false), -1);
  EXPECT_EQ(lines, (std::vector<std::string>{"Loading tone.sfz", "Loading cancelled"}));
  // The interface instrument is loaded before the catalog ones, so it survives the stop.
  EXPECT_NE(engine.synth(AudioEngine::kInterfaceSlot), nullptr);
  EXPECT_EQ(engine.synth(AudioEngine::kMainSlot), nullptr);
  EXPECT_EQ(engine.synth(AudioEngine::kGuideSlot), nullptr);
  EXPECT_FALSE(engine.instrumentsLoaded());
  EXPECT_TRUE(loader.cancelled());
}

// A stop inside one instrument: the sample files not yet read stay unread
// (a missing one would report an error if it were tried).
TEST_F(CatalogFiles, AStopLeavesTheSamplesNotYetReadUnloaded) {
  writeToneWav(dir / "Instruments" / "tone.wav");
  // The second region names a file that does not exist, so reading it would add an error.
  write("Instruments/two.sfz", "<region> sample=tone.wav key=60\n<region> sample=missing.wav key=61\n");
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "not stopped");
    SFZSound sound(root() + "Instruments/two.sfz");
    sound.loadRegions();
    // With the flag already set no sample file is read: no buffer and no error; without it
    // tone.wav loads and missing.wav reports.
    std::atomic<bool> flag{stop};
    sound.loadSamples(nullptr, &flag);
    int loaded = 0;
    for (const auto& entry : sound.samples()) loaded += entry.second->buffer() != nullptr;
    EXPECT_EQ(loaded, stop ? 0 : 1);
    EXPECT_EQ(sound.errors().empty(), stop);
  }
}

TEST_F(CatalogFiles, MidiOutModeMakesNoSynthesizerButSetsTheStepper) {
  ManualClock clock;
  AudioEngine engine(clock);
  Log log;
  InstrumentLoader loader(engine, root(), log.sink());
  InstrumentEntry e;
  e.volume = 1.5f;
  // In MIDI-out mode the entry's volume of 1.5 only sets the guide velocity factor and no
  // synthesizer is made.
  EXPECT_EQ(loader.loadInstrument(e, AudioEngine::kGuideSlot, InstrumentRole::Guide, true), 15);
  EXPECT_EQ(engine.synth(AudioEngine::kGuideSlot), nullptr);
  EXPECT_FLOAT_EQ(loader.guideVelocityFactor(), 1.5f);
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace sorvane
