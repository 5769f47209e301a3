/*
 * Drives the render command through runRender with an argument list and two string streams
 * standing in for standard output and error, then reads the written WAV back with SampleFile to
 * check pitch, level and the reported statistics. Each test first builds a tiny instrument in its
 * own scratch folder: a sine WAV and a one-region SFZ file. The return code is checked in every
 * test: 0 when a file is rendered, 2 for malformed arguments, 1 for refusals and for an instrument
 * that cannot be read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "cli/render.h"
#include "sampler_test_util.h"
#include "sound/sample_file.h"

namespace sorvane {
namespace {

using namespace testing_util;

TEST(SamplerRender, RendersNotesInTuneIntoAWav) {
  std::string dir = scratchDir("render");
  writeFile(dir + "/sine.wav", sineWav(440.0, 44100, 3.0));
  writeText(dir + "/sine.sfz", "<region> sample=sine.wav pitch_keycenter=69\n");
  std::ostringstream out, err;
  // The second note is given by name; at 2.5 s it must sound an octave above note 69, so A5 is
  // read as note 81 in the convention where note 69 is 440 Hz.
  int rc = runRender({"--instrument", dir + "/sine.sfz", "--notes", "69:0:1:100,A5:2.5:1:100", "--out",
                      dir + "/o.wav", "--float"},
                     out, err);
  ASSERT_EQ(rc, 0) << err.str();
  EXPECT_NE(out.str().find("most voices at once: 1"), std::string::npos) << out.str();
  SampleFile f;
  ASSERT_TRUE(f.load(dir + "/o.wav")) << f.error();
  // The 44.1 kHz source is resampled, because the output is written at 48 kHz.
  EXPECT_EQ(f.sampleRate(), 48000);
  ASSERT_EQ(f.buffer()->channels(), 2);
  const float* l = f.buffer()->channel<float>(0);  // a --float WAV
  ASSERT_NE(l, nullptr);
  // The windows lie inside each note: frames 1000 to 47000 run from about 0.02 s to 0.98 s (note
  // one, 0 to 1 s), and frames 122400 to 165600 run from 2.55 s to 3.45 s (note two, 2.5 to 3.5
  // s).
  std::vector<float> first(l + 1000, l + 47000), second(l + 122400, l + 165600);
  // 1200 × log2(ratio) is the error in cents, so both notes must be within one cent of pitch.
  EXPECT_NEAR(1200 * std::log2(measureHz(first, 48000) / 440.0), 0.0, 1.0);
  EXPECT_NEAR(1200 * std::log2(measureHz(second, 48000) / 880.0), 0.0, 1.0);
}

// The program sets the "User" stepper to the catalog volume x 10 when it loads
// an instrument; render does the same, so a quiet catalog entry renders
// without clipping at the default steppers.
TEST(SamplerRender, UserGainComesFromTheInstrumentsCatalogVolume) {
  std::string res = scratchDir("render-catalog");
  std::filesystem::create_directories(res + "/Instruments");
  writeFile(res + "/Instruments/sine.wav", sineWav(440.0, 48000, 1.0, 0.05f));  // below the limiter
  writeText(res + "/Instruments/sine.sfz", "<region> sample=sine.wav pitch_keycenter=69\n");
  // Renders the same note with sounds.xml removed or rewritten and returns the largest absolute
  // sample of the left channel, so the two runs differ only in the catalog volume.
  auto peakWith = [&](const std::string& catalogVolume) {
    if (catalogVolume.empty()) {
      std::filesystem::remove(res + "/sounds.xml");
    } else {
      writeText(res + "/sounds.xml", "<instruments><sound><name>Sine</name><soundfont>sine.sfz</soundfont>"
                                     "<volume>" + catalogVolume + "</volume></sound></instruments>\n");
    }
    std::ostringstream out, err;
    EXPECT_EQ(runRender({"--instrument", res + "/Instruments/sine.sfz", "--notes", "69:0:0.5:127",
                         "--out", res + "/o.wav", "--float"}, out, err), 0) << err.str();
    SampleFile f;
    EXPECT_TRUE(f.load(res + "/o.wav")) << f.error();
    float peak = 0;
    for (uint32_t i = 0; i < f.buffer()->frames(); ++i) peak = std::max(peak, std::fabs(f.buffer()->value(0, i)));
    return peak;
  };
  float inNoCatalog = peakWith("");      // stepper 10: gain 10^1.4/10
  float quiet = peakWith("0.2");         // stepper 2: gain 2^1.4/10
  ASSERT_GT(inNoCatalog, 0.0f);
  // The expected ratio is (2/10)^1.4 = 0.2^1.4, about 0.105.
  EXPECT_NEAR(quiet / inNoCatalog, std::pow(2.0, 1.4) / std::pow(10.0, 1.4), 0.01);
}

// The summary's peak and clipped count are those of the samples written:
// a loud chord through the synthesizer alone goes past full scale.
TEST(SamplerRender, ReportsThePeakAndClippedSamplesOfWhatItWrote) {
  std::string dir = scratchDir("render-clipped");
  writeFile(dir + "/sine.wav", sineWav(440.0, 48000, 1.0, 0.9f));
  writeText(dir + "/sine.sfz", "<region> sample=sine.wav pitch_keycenter=69\n");
  std::ostringstream out, err;
  // Notes 69, 73 and 76 start 10 ms apart at full velocity on a 0.9 sine, and --synth-only keeps
  // the chord from being limited.
  ASSERT_EQ(runRender({"--instrument", dir + "/sine.sfz", "--notes", "69:0:0.3:127,73:0.01:0.3:127,76:0.02:0.3:127",
                       "--out", dir + "/o.wav", "--float", "--synth-only", "--json"},
                      out, err),
            0)
      << err.str();
  SampleFile f;
  ASSERT_TRUE(f.load(dir + "/o.wav")) << f.error();
  float peak = 0.0f;
  long clipped = 0;
  for (int c = 0; c < 2; ++c) {
    for (uint32_t i = 0; i < f.buffer()->frames(); ++i) {
      const float a = std::fabs(f.buffer()->value(c, i));
      peak = std::max(peak, a);
      // Counts samples strictly above full scale on both channels; the comparison adds 0 or 1.
      clipped += a > 1.0f;
    }
  }
  ASSERT_GT(clipped, 100);
  const std::string json = out.str();
  // The trailing comma stops a shorter count such as 123 from matching a reported 1234.
  EXPECT_NE(json.find("\"clippedSamples\":" + std::to_string(clipped) + ","), std::string::npos) << json;
  EXPECT_NE(json.find("\"nonFiniteSamples\":0,"), std::string::npos) << json;
  const size_t at = json.find("\"peak\":");
  ASSERT_NE(at, std::string::npos) << json;
  // The 7 skipped characters are the quoted "peak" key and its colon; stof then reads the number
  // and stops at the first character that cannot belong to it.
  EXPECT_FLOAT_EQ(std::stof(json.substr(at + 7)), peak);
}

TEST(SamplerRender, BadArgumentsAreUsageErrors) {
  // Each list is malformed in one way: both --notes and --midi, a note with only three fields,
  // velocity 128, a negative start, a start far past an hour, a 1-second note at 3599.5 s that
  // ends after 3600 s, a non-numeric rate, an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {"--instrument", "x.sfz", "--out", "o.wav"},                                   // no notes
      {"--instrument", "x.sfz", "--notes", "60:0:1:100", "--midi", "m.mid", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:0:1", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:0:1:128", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:-1:1:100", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:1000000000:1:100", "--out", "o.wav"},  // past an hour
      {"--instrument", "x.sfz", "--notes", "60:3599.5:1:100", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:0:1:100", "--out", "o.wav", "--rate", "fast"},
      {"--bogus"},
  };
  for (const auto& args : cases) {
    std::ostringstream out, err;
    // The last argument labels a failing case.
    EXPECT_EQ(runRender(args, out, err), 2) << args.back();
    EXPECT_FALSE(err.str().empty());
  }
}

// Refusals that would otherwise write a silent file or fill the disk: no
// WAV is written and the status is 1.
TEST(SamplerRender, NothingToPlayOrAnAbsurdlyLateMidiNoteIsRefused) {
  std::string dir = scratchDir("render-refused");
  // missing.wav is never written, so the instrument has regions but no sample that can load.
  writeText(dir + "/nosamples.sfz", "<region> sample=missing.wav\n");
  writeFile(dir + "/sine.wav", sineWav(440.0, 48000, 0.1));
  writeText(dir + "/sine.sfz", "<region> sample=sine.wav\n");
  // One track; its note-on comes 2^28 - 1 ticks (about 4 years at 120 bpm) in.
  writeFile(dir + "/late.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1,
                                'M', 'T', 'r', 'k', 0, 0, 0, 11, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100,
                                0, 0xFF, 0x2F, 0});
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--instrument", dir + "/nosamples.sfz", "--notes", "60:0:1:100"},
       dir + "/nosamples.sfz: no sample of the instrument could be loaded"},
      {{"--instrument", dir + "/sine.sfz", "--midi", dir + "/late.mid"},
       dir + "/late.mid: notes continue after 3600 s, the longest render"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Removing any earlier output lets the existence check at the end see only what this case
    // wrote.
    std::filesystem::remove(dir + "/o.wav");
    c.args.insert(c.args.end(), {"--out", dir + "/o.wav"});
    std::ostringstream out, err;
    EXPECT_EQ(runRender(c.args, out, err), 1);
    // Every refusal is one line on the error stream, prefixed with the command name.
    EXPECT_NE(err.str().find("sorvane render: " + c.message + "\n"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir + "/o.wav"));
  }
}

TEST(SamplerRender, MissingInstrumentFails) {
  std::ostringstream out, err;
  EXPECT_EQ(runRender({"--instrument", "/nonexistent/x.sfz", "--notes", "60:0:1:100", "--out", "/tmp/x.wav"},
                      out, err),
            1);
  // A missing instrument file is a failure (1), not a usage error, and the message quotes the
  // path.
  EXPECT_NE(err.str().find("Couldn't read \"/nonexistent/x.sfz\""), std::string::npos) << err.str();
}

}  // namespace
}  // namespace sorvane
