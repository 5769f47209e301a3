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
  int rc = runRender({"--instrument", dir + "/sine.sfz", "--notes", "69:0:1:100,A5:2.5:1:100", "--out",
                      dir + "/o.wav", "--float"},
                     out, err);
  ASSERT_EQ(rc, 0) << err.str();
  EXPECT_NE(out.str().find("most voices at once: 1"), std::string::npos) << out.str();
  SampleFile f;
  ASSERT_TRUE(f.load(dir + "/o.wav")) << f.error();
  EXPECT_EQ(f.sampleRate(), 48000);
  ASSERT_EQ(f.buffer()->channels(), 2);
  const float* l = f.buffer()->channel(0);
  std::vector<float> first(l + 1000, l + 47000), second(l + 122400, l + 165600);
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
    for (uint32_t i = 0; i < f.buffer()->frames(); ++i) peak = std::max(peak, std::fabs(f.buffer()->channel(0)[i]));
    return peak;
  };
  float inNoCatalog = peakWith("");      // stepper 10: gain 10^1.4/10
  float quiet = peakWith("0.2");         // stepper 2: gain 2^1.4/10
  ASSERT_GT(inNoCatalog, 0.0f);
  EXPECT_NEAR(quiet / inNoCatalog, std::pow(2.0, 1.4) / std::pow(10.0, 1.4), 0.01);
}

TEST(SamplerRender, BadArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--instrument", "x.sfz", "--out", "o.wav"},                                   // no notes
      {"--instrument", "x.sfz", "--notes", "60:0:1:100", "--midi", "m.mid", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:0:1", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:0:1:128", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:-1:1:100", "--out", "o.wav"},
      {"--instrument", "x.sfz", "--notes", "60:0:1:100", "--out", "o.wav", "--rate", "fast"},
      {"--bogus"},
  };
  for (const auto& args : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runRender(args, out, err), 2) << args.back();
    EXPECT_FALSE(err.str().empty());
  }
}

TEST(SamplerRender, MissingInstrumentFails) {
  std::ostringstream out, err;
  EXPECT_EQ(runRender({"--instrument", "/nonexistent/x.sfz", "--notes", "60:0:1:100", "--out", "/tmp/x.wav"},
                      out, err),
            1);
  EXPECT_NE(err.str().find("Couldn't read \"/nonexistent/x.sfz\""), std::string::npos) << err.str();
}

}  // namespace
}  // namespace sorvane
