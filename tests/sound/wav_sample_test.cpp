#include <gtest/gtest.h>

#include <cstdio>

#include "sampler_test_util.h"
#include "sound/instrument_sample.h"
#include "sound/sample_file.h"

namespace sorvane {
namespace {

using namespace testing_util;

bool loadWav(SampleFile& f, const std::vector<uint8_t>& bytes) {
  return f.loadFromMemory(bytes.data(), bytes.size(), "wav", "/x/s.wav");
}

TEST(WavSample, Canonical16BitStereo) {
  std::vector<uint8_t> data;
  for (int16_t v : {1000, -32768, 32767, 0, -1, 2}) put16(data, static_cast<uint16_t>(v));
  SampleFile f;
  ASSERT_TRUE(loadWav(f, wavBytes(2, 48000, 16, data)));
  ASSERT_NE(f.buffer(), nullptr);
  EXPECT_EQ(f.buffer()->channels(), 2);
  EXPECT_EQ(f.frameCount(), 3);
  EXPECT_EQ(f.sampleRate(), 48000);
  EXPECT_EQ(f.buffer()->channel(0)[0], 1000.0f / 32768.0f);
  EXPECT_EQ(f.buffer()->channel(1)[0], -1.0f);
  EXPECT_EQ(f.buffer()->channel(1)[2], 2.0f / 32768.0f);
  for (int c = 0; c < 2; ++c)
    for (uint32_t i = 3; i < 3 + SampleBuffer::kGuardFrames; ++i) EXPECT_EQ(f.buffer()->channel(c)[i], 0.0f);
}

TEST(WavSample, BitDepthsConvert) {
  SampleFile f;
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 24, {0x00, 0x00, 0x80, 0xff, 0xff, 0x7f})));
  EXPECT_EQ(f.buffer()->channel(0)[0], static_cast<float>(-2147483648.0 / 2147483647.0));
  EXPECT_EQ(f.buffer()->channel(0)[1], static_cast<float>(2147483392.0 / 2147483647.0));

  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 32, {0x00, 0x00, 0x00, 0x40})));
  EXPECT_EQ(f.buffer()->channel(0)[0], static_cast<float>(1073741824.0 / 2147483647.0));

  // 32-bit float (format 3): 0.25f is 0x3e800000.
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 32, {0x00, 0x00, 0x80, 0x3e}, 3)));
  EXPECT_EQ(f.buffer()->channel(0)[0], 0.25f);

  // 8-bit loads as silence of the right length.
  ASSERT_TRUE(loadWav(f, wavBytes(1, 22050, 8, {10, 200, 30, 40})));
  EXPECT_EQ(f.frameCount(), 4);
  EXPECT_EQ(f.buffer()->channel(0)[1], 0.0f);
}

TEST(WavSample, DataTagIsFoundBytewise) {
  std::vector<uint8_t> list;
  putTag(list, "LIST");
  put32(list, 4);
  putTag(list, "INFO");
  SampleFile f;
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 16, pcm16({0.5f, 0.25f}), 1, list)));
  EXPECT_EQ(f.frameCount(), 2);
  EXPECT_EQ(f.buffer()->channel(0)[1], 8192.0f / 32768.0f);

  // "data" inside another chunk is taken as the data chunk.
  std::vector<uint8_t> fake;
  putTag(fake, "junk");
  put32(fake, 12);
  putTag(fake, "data");
  put32(fake, 2);
  put16(fake, 0x4000);
  put16(fake, 0);
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 16, pcm16({0.1f, 0.1f, 0.1f}), 1, fake)));
  EXPECT_EQ(f.frameCount(), 1);
  EXPECT_EQ(f.buffer()->channel(0)[0], 0.5f);
}

TEST(WavSample, MoreThanTwoChannelsKeepsTheFirstTwo) {
  SampleFile f;
  ASSERT_TRUE(loadWav(f, wavBytes(3, 44100, 16, pcm16({0.5f, -0.5f, 0.25f, 0.0f, 0.0f, 1.0f}))));
  EXPECT_EQ(f.buffer()->channels(), 2);
  EXPECT_EQ(f.frameCount(), 2);
  EXPECT_NEAR(f.buffer()->channel(1)[0], -0.5f, 1e-4);
  EXPECT_EQ(f.buffer()->channel(1)[1], 0.0f);
}

TEST(WavSample, DataSizePastTheEndReadsTheBytesPresent) {
  SampleFile f;
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 16, pcm16({0.5f, 0.5f, 0.5f}), 1, {}, 0x7fffffff)));
  EXPECT_EQ(f.frameCount(), 3);
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 16, pcm16({0.5f, 0.5f, 0.5f}), 1, {}, 0xffffffff)));
  EXPECT_EQ(f.frameCount(), 3);
}

TEST(WavSample, BrokenFilesFailWithAMessageNamingTheFile) {
  std::vector<uint8_t> noData = wavBytes(1, 44100, 16, {});
  noData.resize(40);  // cut before the data tag
  const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
      {noData, "/x/s.wav: no \"data\" chunk"},
      {wavBytes(1, 44100, 0, {1, 2}), "/x/s.wav: the bits per sample are 0"},
      {wavBytes(0, 44100, 16, {1, 2}), "/x/s.wav: the channel count is 0"},
      {{'R', 'I'}, "/x/s.wav: no \"data\" chunk"},
  };
  for (auto& [bytes, message] : cases) {
    SampleFile f;
    EXPECT_FALSE(loadWav(f, bytes));
    EXPECT_EQ(f.error(), message);
    EXPECT_EQ(f.buffer(), nullptr);
  }
}

TEST(WavSample, ExtensionChoosesTheReader) {
  std::string dir = scratchDir("wavext");
  writeFile(dir + "/a.WAV", wavBytes(1, 32000, 16, pcm16({0.5f})));
  writeFile(dir + "/a.flac", wavBytes(1, 32000, 16, pcm16({0.5f})));
  InstrumentSample upper(dir + "/a.WAV");
  EXPECT_TRUE(upper.load());
  EXPECT_EQ(upper.sampleRate(), 32000.0);
  EXPECT_EQ(upper.length(), 1);
  EXPECT_EQ(upper.shortName(), "a.WAV");
  InstrumentSample flac(dir + "/a.flac");
  EXPECT_FALSE(flac.load());
  EXPECT_EQ(flac.reader().error(), "");
  // Names as a Windows-made instrument gives them: trailing spaces, other case.
  InstrumentSample windowsName(dir + "/A.wav  ");
  EXPECT_TRUE(windowsName.load());
  EXPECT_EQ(windowsName.length(), 1);
  InstrumentSample missing(dir + "/missing.wav");
  EXPECT_FALSE(missing.load());
  EXPECT_EQ(missing.reader().error(), dir + "/missing.wav: Could not load sample.");
}

TEST(WavSample, OggKeepsItsOwnSampleRate) {
  // Made with: sox -n -r 48000 -c 1 sine48k.ogg synth 0.25 sine 1000 vol 0.5
  std::string path = std::string(SORVANE_TEST_DATA) + "/sound/sine48k.ogg";
  InstrumentSample s(path);
  ASSERT_TRUE(s.load()) << s.reader().error();
  EXPECT_EQ(s.sampleRate(), 48000.0);
  EXPECT_EQ(s.buffer()->channels(), 1);
  EXPECT_NEAR(s.length(), 12000, 1);
  std::vector<float> x(s.buffer()->channel(0), s.buffer()->channel(0) + s.length());
  EXPECT_NEAR(testing_util::measureHz(x, 48000.0, 100), 1000.0, 1.0);

  SampleFile f;
  const uint8_t junk[] = {'O', 'g', 'g', 'S', 0, 1, 2};
  EXPECT_FALSE(f.loadFromMemory(junk, sizeof junk, "ogg", "/x/b.ogg"));
  EXPECT_EQ(f.error(), "/x/b.ogg: not an Ogg Vorbis file");
}

}  // namespace
}  // namespace sorvane
