// The default instrument library: every SFZ (converted or generated) loads
// without an error, and the instruments played hard through the mixer at the
// catalog's volumes stay clean (single notes below the follower's threshold,
// no NaN).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/audio_engine.h"
#include "sound/instrument_catalog.h"
#include "sound/instrument_loader.h"
#include "sound/sfz_sound.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> sfzFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".sfz") files.push_back(e.path());
  return files;
}

void expectEverySfzLoadsClean(const fs::path& instruments) {
  std::vector<fs::path> files = sfzFiles(instruments);
  EXPECT_GE(files.size(), 10u);
  for (const fs::path& f : files) {
    SFZSound sound(f.string());
    sound.loadRegions();
    sound.loadSamples();
    EXPECT_TRUE(sound.errors().empty()) << f << ": " << sound.errors().front();
    EXPECT_FALSE(sound.regions().empty()) << f;
  }
}

TEST(EngineLibrary, EveryBuiltInstrumentLoadsWithoutErrors) {
  fs::path dir = fs::path(SORVANE_RESOURCE_DIR) / "Instruments";
  if (!fs::exists(dir / "piano.sfz")) GTEST_SKIP() << "instrument library not built";
  expectEverySfzLoadsClean(dir);
}

TEST(EngineLibrary, GeneratedStandInsLoadWithoutErrors) {
  fs::path tool = fs::path(SORVANE_BINARY_DIR) / "tools/instruments/sorvane_make_instruments";
  if (!fs::exists(tool)) GTEST_SKIP() << "generator not built";
  fs::path out = fs::temp_directory_path() / "sorvane_engine_generated_library";
  fs::remove_all(out);
  ASSERT_EQ(std::system((tool.string() + " --out " + out.string() + " >/dev/null").c_str()), 0);
  expectEverySfzLoadsClean(out / "Instruments");
  EXPECT_TRUE(fs::exists(out / "sounds.xml"));
  EXPECT_TRUE(fs::exists(out / "icons/instrument_piano.png"));
  fs::remove_all(out);
}

// The shipped library loaded into a ready engine, one instrument at a time.
class ShippedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(resources + "sounds.xml")) GTEST_SKIP() << "instrument library not built";
    ASSERT_TRUE(catalog.load(resources, [](const std::string&) {}));
    engine.setInstrumentsLoaded(true);
    engine.setSynthsUsable(true);
  }
  Synthesizer* load(const InstrumentEntry& e) {
    loader.loadInstrument(e, AudioEngine::kMainSlot, InstrumentRole::User, false);
    return engine.synth(AudioEngine::kMainSlot);
  }
  const std::string resources = std::string(SORVANE_RESOURCE_DIR) + "/";
  InstrumentCatalog catalog;
  ManualClock clock;
  AudioEngine engine{clock};
  InstrumentLoader loader{engine, resources, [](const std::string&) {}};
};

// Loud chords on every catalog instrument at its own volume, default master.
TEST_F(ShippedLibrary, HardPlayedChordsStayBelowFullScale) {
  for (const InstrumentEntry& e : catalog.entries()) {
    Synthesizer* synth = load(e);
    int root = e.octave * 12 + 12;
    std::vector<float> block(2 * 48000);
    float peak = 0;
    float single = 0;
    for (int n = -12; n <= 24; n += 5) {
      if (root + n < e.lowerNote || root + n > e.higherNote) continue;
      synth->noteOn(1, root + n, 1.0f);
      engine.audioOut(block.data(), 12000, 2);
      for (int i = 0; i < 24000; ++i) single = std::max(single, std::fabs(block[i]));
      synth->allNotesOff(1, true);
      engine.audioOut(block.data(), 24000, 2);
    }
    for (int chord = 0; chord < 3; ++chord) {
      for (int n : {0, 4, 7, 12}) synth->noteOn(1, root + n + 12 * (chord - 1), 1.0f);
      engine.audioOut(block.data(), 24000, 2);
      for (int i = 0; i < 48000; ++i) {
        ASSERT_TRUE(std::isfinite(block[i])) << e.name;
        peak = std::max(peak, std::fabs(block[i]));
      }
      synth->allNotesOff(1, true);
    }
    std::printf("%-12s single %.3f chord %.3f\n", e.name.c_str(), single, peak);
    EXPECT_LT(single, 0.95f) << e.name << " makes the gain follower duck single notes";
    EXPECT_GT(single, 0.1f) << e.name << " is nearly silent";
    // Chords at full velocity may reach the follower, but never far past full scale.
    EXPECT_LT(peak, 2.0f) << e.name;
  }
}

// The whole library: catalog volumes near 1 (MIDI OUT velocities then span
// their range), every key of each instrument's catalog range sounds at five
// velocities, and a ten-note chord at full velocity through the mixer never
// reaches full scale (the safety limiter takes what the mix gives).
TEST_F(ShippedLibrary, EveryKeySoundsAndNoChordClips) {
  std::vector<float> left(4096), right(4096);
  for (const InstrumentEntry& e : catalog.entries()) {
    SCOPED_TRACE(e.name);
    EXPECT_NEAR(e.volume, 1.0f, 0.2f);
    Synthesizer* synth = load(e);
    // Keys straight on the synthesizer, so that nothing but the key decides.
    engine.setSynthsUsable(false);
    std::vector<std::string> silent;
    for (int key = e.lowerNote; key <= e.higherNote; ++key) {
      for (int velocity : {16, 48, 80, 112, 127}) {
        synth->noteOn(1, key, velocity / 127.0f);
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        SampleBuffer block(left.data(), right.data(), 4096);
        synth->renderNextBlock(block, 0, 4096);
        float peak = 0;
        for (int i = 0; i < 4096; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        if (!(peak > 1e-5f)) silent.push_back(std::to_string(key) + "@" + std::to_string(velocity));
        synth->allNotesOff(1, false);
        synth->processEvents();
      }
    }
    EXPECT_TRUE(silent.empty()) << silent.size() << " silent, first " << silent.front();
    engine.setSynthsUsable(true);

    // Ten notes at full velocity, low, middle and high in the range, at the
    // default User stepper of the catalog volume and the default master.
    engine.setUserStepper(static_cast<int>(std::lround(e.volume * 10)));
    std::vector<float> out(2 * 6000);
    float mixPeak = 0, outPeak = 0;
    const int span = e.higherNote - e.lowerNote;
    for (int base : {e.lowerNote, e.lowerNote + span / 3, std::max(e.lowerNote, e.higherNote - 24)}) {
      for (int n = 0; n < 10; ++n) synth->noteOn(1, std::min(base + n * 2, e.higherNote), 1.0f);
      for (int b = 0; b < 4; ++b) {
        engine.audioOut(out.data(), 6000, 2);
        mixPeak = std::max(mixPeak, engine.lastBlockPeak());
        for (int i = 0; i < 12000; ++i) {
          ASSERT_TRUE(std::isfinite(out[i]));
          outPeak = std::max(outPeak, std::fabs(out[i]));
        }
      }
      synth->allNotesOff(1, false);
      engine.audioOut(out.data(), 512, 2);
    }
    std::printf("%-12s 10-note chords: mix peak %.3f, output peak %.3f\n", e.name.c_str(), mixPeak, outPeak);
    EXPECT_LT(outPeak, 1.0f);
  }
}

}  // namespace
}  // namespace sorvane

namespace sorvane {
namespace {

// A melody on the default piano at the catalog's volume: no NaN, no sample
// at full scale, and no step at a note start larger than the attack itself
// could make (a click shows as a jump of many times the usual slope).
TEST_F(ShippedLibrary, PianoMelodyIsClean) {
  engine.setReverb(true);
  Synthesizer* piano = load(catalog.entries()[0]);
  const int melody[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60, 67, 72, 76, 79, 84};
  const int step = 9600;  // 0.2 s per note, each ringing into the next
  std::vector<float> out(2 * step * 22);
  std::vector<int> onsets;
  int frame = 0;
  int previous = -1;
  for (int note : melody) {
    if (previous >= 0) piano->noteOff(1, previous, true);
    piano->noteOn(1, note, 0.8f);
    onsets.push_back(frame);
    engine.audioOut(&out[2 * static_cast<size_t>(frame)], step, 2);
    frame += step;
    previous = note;
  }
  piano->noteOff(1, previous, true);
  engine.audioOut(&out[2 * static_cast<size_t>(frame)], 2 * step, 2);

  float peak = 0;
  for (float v : out) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_LT(peak, 0.99f);
  // The largest step anywhere after the first 10 ms of each note, against
  // the largest step within the first 2 ms of a note.
  auto stepAt = [&](int i) { return std::fabs(out[2 * i] - out[2 * (i - 1)]); };
  float onsetStep = 0, laterStep = 0;
  for (int n = 0; n < static_cast<int>(onsets.size()); ++n) {
    int start = onsets[n];
    for (int i = std::max(start, 1); i < start + 96; ++i) onsetStep = std::max(onsetStep, stepAt(i));
    for (int i = start + 480; i < start + step; ++i) laterStep = std::max(laterStep, stepAt(i));
  }
  std::printf("peak %.3f, largest step at onsets %.4f, later %.4f\n", peak, onsetStep, laterStep);
  EXPECT_LT(onsetStep, 3 * laterStep);
}

}  // namespace
}  // namespace sorvane
