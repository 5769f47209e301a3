/*
 * Tests the sample-file readers. They cover WAV parsing from memory across bit depths, chunk
 * orders and broken headers, FLAC, AIFF and Ogg files from the test data, and the choice of reader
 * by file extension. SampleFile loads bytes or a path into a SampleData buffer stored as int16 or
 * float32, which value(channel, frame) reads back as normalised floats. InstrumentSample loads by
 * path and reports failures through reader().error(). WAV input comes from the shared
 * header-building helpers, and most checks compare floats exactly, so each expected value is
 * written as the fraction the reader must produce.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sampler_test_util.h"
#include "sound/instrument_sample.h"
#include "sound/sample_file.h"

namespace sorvane {
namespace {

using namespace testing_util;

// Every in-memory load uses the "wav" reader and the path "/x/s.wav", which error messages are
// expected to start with.
bool loadWav(SampleFile& f, const std::vector<uint8_t>& bytes) {
  return f.loadFromMemory(bytes.data(), bytes.size(), "wav", "/x/s.wav");
}

// value() returns the normalised float whichever storage format the buffer uses.
std::vector<float> channelValues(const SampleData& d, int c, int frames) {
  std::vector<float> x;
  for (int i = 0; i < frames; ++i) x.push_back(d.value(c, static_cast<uint32_t>(i)));
  return x;
}

TEST(WavSample, Canonical16BitStereo) {
  std::vector<uint8_t> data;
  // Interleaved as (1000, -32768), (32767, 0), (-1, 2): 12 bytes over two channels make 3 frames.
  for (int16_t v : {1000, -32768, 32767, 0, -1, 2}) put16(data, static_cast<uint16_t>(v));
  SampleFile f;
  ASSERT_TRUE(loadWav(f, wavBytes(2, 48000, 16, data)));
  ASSERT_NE(f.buffer(), nullptr);
  EXPECT_EQ(f.buffer()->format(), SampleFormat::int16);
  EXPECT_EQ(f.buffer()->channels(), 2);
  EXPECT_EQ(f.frameCount(), 3);
  EXPECT_EQ(f.sampleRate(), 48000);
  // int16 is scaled by 1/32768, so -32768 reads exactly -1.0 and 32767 just below 1.
  EXPECT_EQ(f.buffer()->value(0, 0), 1000.0f / 32768.0f);
  EXPECT_EQ(f.buffer()->value(1, 0), -1.0f);
  EXPECT_EQ(f.buffer()->value(1, 2), 2.0f / 32768.0f);
  // The buffer carries kGuardFrames zero frames after the last real frame on each channel.
  for (int c = 0; c < 2; ++c)
    for (uint32_t i = 3; i < 3 + SampleData::kGuardFrames; ++i) EXPECT_EQ(f.buffer()->value(c, i), 0.0f);
}

TEST(WavSample, BitDepthsConvert) {
  SampleFile f;
  // 00 00 80 is the most negative 24-bit value. Shifted up 8 bits it becomes -2^31, and integers
  // of this width are divided by 2147483647, so it reads just past -1. ff ff 7f becomes 2147483392
  // the same way.
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 24, {0x00, 0x00, 0x80, 0xff, 0xff, 0x7f})));
  EXPECT_EQ(f.buffer()->format(), SampleFormat::float32);  // 24 bits do not fit 16 without loss
  EXPECT_EQ(f.buffer()->value(0, 0), static_cast<float>(-2147483648.0 / 2147483647.0));
  EXPECT_EQ(f.buffer()->value(0, 1), static_cast<float>(2147483392.0 / 2147483647.0));

  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 32, {0x00, 0x00, 0x00, 0x40})));
  // 00 00 00 40 is 2^30, which reads as 1073741824 / 2147483647, about 0.5.
  EXPECT_EQ(f.buffer()->value(0, 0), static_cast<float>(1073741824.0 / 2147483647.0));

  // 32-bit float (format 3): 0.25f is 0x3e800000.
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 32, {0x00, 0x00, 0x80, 0x3e}, 3)));
  EXPECT_EQ(f.buffer()->format(), SampleFormat::float32);
  EXPECT_EQ(f.buffer()->value(0, 0), 0.25f);

  // 8-bit samples are unsigned, centred at 128.
  ASSERT_TRUE(loadWav(f, wavBytes(1, 22050, 8, {0, 128, 255, 64})));
  // The 8-bit values become (byte - 128) / 128: 0 is -1, 128 is 0, 255 is 127/128 and 64 is -0.5,
  // and they are stored as int16.
  EXPECT_EQ(f.buffer()->format(), SampleFormat::int16);
  EXPECT_EQ(f.frameCount(), 4);
  EXPECT_EQ(f.buffer()->value(0, 0), -1.0f);
  EXPECT_EQ(f.buffer()->value(0, 1), 0.0f);
  EXPECT_EQ(f.buffer()->value(0, 2), 127.0f / 128.0f);
  EXPECT_EQ(f.buffer()->value(0, 3), -0.5f);
}

// A RIFF file of the given chunks; odd chunk sizes get their pad byte.
std::vector<uint8_t> riff(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
  std::vector<uint8_t> body;
  putTag(body, "WAVE");
  for (const auto& [tag, bytes] : chunks) {
    putTag(body, tag);
    put32(body, static_cast<uint32_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    // The pad byte keeps the next chunk on an even offset, while the size field keeps the unpadded
    // length.
    if (bytes.size() % 2) body.push_back(0);
  }
  std::vector<uint8_t> b;
  putTag(b, "RIFF");
  // The RIFF size counts everything after its own field: "WAVE" plus each chunk's header, body and
  // pad.
  put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// WAVE_FORMAT_EXTENSIBLE with the given sub-format (1 PCM, 3 float).
std::vector<uint8_t> extensibleFmt(int channels, int rate, int bits, uint16_t subFormat) {
  // After the 16 plain bytes come cbSize 22, the valid bits, a channel mask (4 for mono, 3
  // otherwise) and the 16-byte sub-format GUID. The GUID's first two bytes are subFormat and the
  // rest are fixed, so the "fmt " chunk is 40 bytes.
  std::vector<uint8_t> f = fmtChunk(channels, rate, bits, 0xFFFE);
  put16(f, 22);
  put16(f, static_cast<uint32_t>(bits));
  put32(f, channels == 1 ? 4 : 3);
  put16(f, subFormat);
  for (uint8_t g : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) f.push_back(g);
  return f;
}

// Stores the raw little-endian float bits with no 16-bit rounding, unlike float32Of16.
std::vector<uint8_t> floats(const std::vector<float>& v) {
  std::vector<uint8_t> d;
  for (float x : v) {
    uint32_t u;
    std::memcpy(&u, &x, 4);
    put32(d, u);
  }
  return d;
}

// Files as field recorders, editors and samplers write them: chunks before
// "fmt ", a cue chunk that holds the bytes "data", odd sizes with a pad byte,
// extensible headers.
TEST(WavSample, ChunksAreWalkedInAnyOrder) {
  // A cue count of 1, then one point: id 1, position 0, chunk id "data" and three zero fields. A
  // reader that scanned for the bytes "data" instead of walking chunk headers would stop here.
  std::vector<uint8_t> cue;  // one cue point whose chunk id is "data"
  put32(cue, 1);
  put32(cue, 1);
  put32(cue, 0);
  putTag(cue, "data");
  put32(cue, 0);
  put32(cue, 0);
  put32(cue, 0);
  // Sixty zero bytes for smpl, an even size with no pad byte.
  std::vector<uint8_t> smpl(60, 0);
  const std::vector<uint8_t> pcm = pcm16({0.5f, -0.25f, 0.125f});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"JUNK and bext before fmt",
       riff({{"JUNK", std::vector<uint8_t>(28, 0)}, {"bext", std::vector<uint8_t>(602, 'x')},
             {"fmt ", fmtChunk(1, 44100, 16)}, {"data", pcm}})},
      {"cue holding \"data\" before the data", riff({{"fmt ", fmtChunk(1, 44100, 16)}, {"cue ", cue}, {"data", pcm}})},
      {"odd LIST with pad byte, fact, smpl",
       riff({{"fmt ", fmtChunk(1, 44100, 16)}, {"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"fact", {3, 0, 0, 0}},
             {"smpl", smpl}, {"data", pcm}})},
      {"extensible PCM", riff({{"fmt ", extensibleFmt(1, 44100, 16, 1)}, {"data", pcm}})},
      {"extensible float", riff({{"fmt ", extensibleFmt(1, 44100, 32, 3)}, {"data", floats({16384.0f / 32767, -8192.0f / 32767, 4096.0f / 32767})}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleFile f;
    ASSERT_TRUE(loadWav(f, c.bytes)) << f.error();
    EXPECT_EQ(f.frameCount(), 3);
    EXPECT_EQ(f.sampleRate(), 44100);
    // The 1e-4 tolerance covers 16-bit rounding: 16384/32767 in the extensible float case is
    // within it of 0.5.
    EXPECT_NEAR(f.buffer()->value(0, 0), 0.5f, 1e-4);
    EXPECT_NEAR(f.buffer()->value(0, 1), -0.25f, 1e-4);
  }
}

TEST(WavSample, NonFiniteFloatSamplesReadAsZero) {
  SampleFile f;
  // NaN and both infinities read as 0, while a finite 0.5 passes through unchanged.
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 32, floats({NAN, INFINITY, -INFINITY, 0.5f}), 3)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.buffer()->value(0, i), 0.0f) << i;
  EXPECT_EQ(f.buffer()->value(0, 3), 0.5f);
}

TEST(WavSample, MoreThanTwoChannelsKeepsTheFirstTwo) {
  SampleFile f;
  // Six values over three channels make 2 frames. Only channels 0 and 1 are kept, so frame 1's
  // third-channel value of 1.0 is dropped.
  ASSERT_TRUE(loadWav(f, wavBytes(3, 44100, 16, pcm16({0.5f, -0.5f, 0.25f, 0.0f, 0.0f, 1.0f}))));
  EXPECT_EQ(f.buffer()->channels(), 2);
  EXPECT_EQ(f.frameCount(), 2);
  EXPECT_NEAR(f.buffer()->value(1, 0), -0.5f, 1e-4);
  EXPECT_EQ(f.buffer()->value(1, 1), 0.0f);
}

TEST(WavSample, DataSizePastTheEndReadsTheBytesPresent) {
  SampleFile f;
  // Both declared sizes exceed the 6 data bytes present; the frame count comes from those bytes, 6
  // / 2 = 3.
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 16, pcm16({0.5f, 0.5f, 0.5f}), 1, {}, 0x7fffffff)));
  EXPECT_EQ(f.frameCount(), 3);
  ASSERT_TRUE(loadWav(f, wavBytes(1, 44100, 16, pcm16({0.5f, 0.5f, 0.5f}), 1, {}, 0xffffffff)));
  EXPECT_EQ(f.frameCount(), 3);
}

TEST(WavSample, BrokenFilesFailWithAMessageNamingTheFile) {
  std::vector<uint8_t> noData = wavBytes(1, 44100, 16, {});
  // The 40 bytes keep the "data" tag at offsets 36 to 39 but lose its size field and everything
  // after.
  noData.resize(40);  // cut before the data tag
  // 200 bytes of text with no RIFF header that still contain "data".
  std::vector<uint8_t> textWithData = {'s', 'o', 'm', 'e', ' ', 'd', 'a', 't', 'a', ' ', 't', 'e', 'x', 't'};
  textWithData.resize(200, ' ');
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;  // the start of the message
  } cases[] = {
      {"cut before the data", noData, "/x/s.wav: "},
      {"sample rate 0", wavBytes(1, 0, 16, pcm16({0.5f, 0.5f})), "/x/s.wav: "},
      {"no channels", wavBytes(0, 44100, 16, {1, 2}), "/x/s.wav: "},
      {"two bytes", {'R', 'I'}, "/x/s.wav: "},
      {"text that holds \"data\"", textWithData, "/x/s.wav: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleFile f;
    EXPECT_FALSE(loadWav(f, c.bytes));
    // rfind at position 0 tests that the error starts with the path, and the next check requires a
    // reason after it.
    EXPECT_EQ(f.error().rfind(c.message, 0), 0u) << f.error();
    EXPECT_GT(f.error().size(), c.message.size());
    EXPECT_EQ(f.buffer(), nullptr);
  }
  // Whichever layer refuses it, a rate of 0 is named as such.
  SampleFile f;
  EXPECT_FALSE(loadWav(f, wavBytes(1, 0, 16, pcm16({0.5f, 0.5f}))));
  EXPECT_NE(f.error().find("sample rate"), std::string::npos) << f.error();
}

// 65,535 channels is a count, not a sign bit: either read or refused as such.
TEST(WavSample, LargeChannelCountIsNotZero) {
  // 65535 channels times 2 frames times 2 bytes. Bytes 2 and 3 are channel 1 of frame 0, and
  // 0x4000 is 16384, which reads as 0.5.
  std::vector<uint8_t> data(65535 * 2 * 2, 0);
  data[2] = 0x00;
  data[3] = 0x40;  // channel 1 of frame 0: 0.5
  SampleFile f;
  // Either outcome passes. A load keeps the declared count in channelCount but only two channels
  // in the buffer, and a refusal must not blame a zero count.
  if (loadWav(f, wavBytes(65535, 44100, 16, data))) {
    EXPECT_EQ(f.channelCount(), 65535);
    EXPECT_EQ(f.frameCount(), 2);
    EXPECT_EQ(f.buffer()->channels(), 2);
    EXPECT_EQ(f.buffer()->value(1, 0), 0.5f);
  } else {
    EXPECT_EQ(f.error().find("the channel count is 0"), std::string::npos) << f.error();
  }
}

TEST(WavSample, OnlyRegularFilesAreRead) {
  // scratchDir gives a new unique folder, so the fixed names below cannot clash with an earlier
  // run.
  std::string dir = scratchDir("wavkinds");
  ASSERT_EQ(mkdir((dir + "/folder.wav").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "/pipe.wav").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.wav").c_str()), 0);
  for (const char* name : {"/folder.wav", "/pipe.wav", "/zero.wav"}) {
    SCOPED_TRACE(name);
    SampleFile f;
    EXPECT_FALSE(f.load(dir + name));
    // The message is the path plus ": not a regular file", with no "Couldn't read" prefix.
    EXPECT_EQ(f.error(), dir + name + ": not a regular file");
  }
}

// FLAC and AIFF samples, as many SFZ libraries ship them. Made with
// sox -n -b 16 -r 32000 -c 1 tone.flac synth 0.1 sine 1000 vol 0.5, and the
// same as tone.aiff with -b 24.
TEST(WavSample, FlacAndAiffRead) {
  const struct {
    const char* name;
    SampleFormat format;
  } cases[] = {{"tone.flac", SampleFormat::int16}, {"tone.aiff", SampleFormat::float32}};
  for (const auto& [name, format] : cases) {
    SCOPED_TRACE(name);
    InstrumentSample s(std::string(SORVANE_TEST_DATA) + "/sound/" + name);
    ASSERT_TRUE(s.load()) << s.reader().error();
    EXPECT_EQ(s.buffer()->format(), format);
    EXPECT_EQ(s.sampleRate(), 32000.0);
    // 0.1 s at 32000 Hz is 3200 frames.
    EXPECT_EQ(s.length(), 3200);
    std::vector<float> x = channelValues(*s.buffer(), 0, s.length());
    EXPECT_NEAR(*std::max_element(x.begin(), x.end()), 0.5f, 0.01f);
    // The first 100 frames are skipped before counting zero crossings, and the measured pitch must
    // be within 1 Hz of 1000.
    EXPECT_NEAR(testing_util::measureHz(x, 32000.0, 100), 1000.0, 1.0);
  }
}

TEST(WavSample, ExtensionChoosesTheReader) {
  std::string dir = scratchDir("wavext");
  // The same WAV bytes under ".WAV" and ".mp3": the upper-case extension still picks the WAV
  // reader.
  writeFile(dir + "/a.WAV", wavBytes(1, 32000, 16, pcm16({0.5f})));
  writeFile(dir + "/a.mp3", wavBytes(1, 32000, 16, pcm16({0.5f})));
  InstrumentSample upper(dir + "/a.WAV");
  EXPECT_TRUE(upper.load());
  EXPECT_EQ(upper.sampleRate(), 32000.0);
  EXPECT_EQ(upper.length(), 1);
  EXPECT_EQ(upper.shortName(), "a.WAV");
  InstrumentSample mp3(dir + "/a.mp3");
  EXPECT_FALSE(mp3.load());
  // ".mp3" gets no reader, so loading fails with an empty error.
  EXPECT_EQ(mp3.reader().error(), "");
  // Names as a Windows-made instrument gives them: trailing spaces, other case.
  InstrumentSample windowsName(dir + "/A.wav  ");
  // "A.wav  " has trailing spaces and other case, yet still loads the "a.WAV" written above.
  EXPECT_TRUE(windowsName.load());
  EXPECT_EQ(windowsName.length(), 1);
  InstrumentSample missing(dir + "/missing.wav");
  EXPECT_FALSE(missing.load());
  // A missing file reports "Could not load sample." after the path.
  EXPECT_EQ(missing.reader().error(), dir + "/missing.wav: Could not load sample.");
}

TEST(WavSample, OggKeepsItsOwnSampleRate) {
  // Made with: sox -n -r 48000 -c 1 sine48k.ogg synth 0.25 sine 1000 vol 0.5
  std::string path = std::string(SORVANE_TEST_DATA) + "/sound/sine48k.ogg";
  InstrumentSample s(path);
  ASSERT_TRUE(s.load()) << s.reader().error();
  // The file's 48 kHz rate is reported as it is.
  EXPECT_EQ(s.sampleRate(), 48000.0);
  EXPECT_EQ(s.buffer()->channels(), 1);
  EXPECT_EQ(s.buffer()->format(), SampleFormat::int16);  // libvorbisfile decodes to 16-bit words
  // 0.25 s at 48000 Hz is 12000 frames, allowed to differ by one.
  EXPECT_NEAR(s.length(), 12000, 1);
  std::vector<float> x = channelValues(*s.buffer(), 0, s.length());
  EXPECT_NEAR(testing_util::measureHz(x, 48000.0, 100), 1000.0, 1.0);

  SampleFile f;
  const uint8_t junk[] = {'O', 'g', 'g', 'S', 0, 1, 2};
  // The "OggS" start is followed by bytes that are not a Vorbis stream, and the load must fail
  // with this fixed message.
  EXPECT_FALSE(f.loadFromMemory(junk, sizeof junk, "ogg", "/x/b.ogg"));
  EXPECT_EQ(f.error(), "/x/b.ogg: not an Ogg Vorbis file");
}

}  // namespace
}  // namespace sorvane
