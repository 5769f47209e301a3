// The accompaniment: feeding rate, clock correction, pitch folding, end of
// file, mono files and broken files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sound/accompaniment.h"
#include "sound/audio_engine.h"

namespace sorvane {
namespace {

// Interleaved stereo with constant left and right values, declared as a two-channel source.
DecodedAudio constantAudio(int rate, uint64_t frames, float left, float right) {
  DecodedAudio a;
  a.sampleRate = rate;
  a.sourceChannels = 2;
  a.frames = frames;
  a.samples.resize(2 * frames);
  for (uint64_t i = 0; i < frames; ++i) {
    a.samples[2 * i] = left;
    a.samples[2 * i + 1] = right;
  }
  return a;
}

class AccompanimentTest : public ::testing::Test {
 protected:
  // clock and gate are declared before acc, so they are built before acc is given them.
  AccompanimentTest() : acc(clock, gate) {}
  void renderBlock(int n = 512) {
    // Each call zeroes a fresh block of n stereo frames.
    out.assign(2 * static_cast<size_t>(n), 0.0f);
    acc.render(out.data(), n);
  }
  ManualClock clock;
  CallbackGate gate;
  Accompaniment acc;
  std::vector<float> out;
};

TEST_F(AccompanimentTest, FeedsBlockTimesTempoRatioTimesRateRatio) {
  acc.loadDecoded(constantAudio(44100, 100000, 0.1f, 0.1f));
  acc.setTempoRatio(1.5f);
  acc.setFeeding(true);
  renderBlock(512);
  // 512 × 1.5 × 44100/48000 is 705.6, and the position advances by 705.
  EXPECT_EQ(acc.position(), 705u);  // 512 x 1.5 x 0.91875
  acc.setFeeding(false);
  renderBlock(512);
  EXPECT_EQ(acc.position(), 705u);
  // Rewinding returns to 0, and with feeding still off the next block does not move it.
  acc.rewind();
  renderBlock(512);
  EXPECT_EQ(acc.position(), 0u);
}

TEST_F(AccompanimentTest, ClockCorrectionJumpsOnlyPast40ms) {
  std::vector<double> quarters;
  // One quarter per second, so a song position in quarters equals seconds of the file.
  for (int i = 0; i < 20; ++i) quarters.push_back(i);  // one second per quarter
  // What is heard left the feed a stretcher latency ago: the correction
  // compares the clock with the heard position, so a jump lands that far ahead.
  acc.loadDecoded(constantAudio(44100, 200000, 0.1f, 0.1f));
  // The stretcher latency in output frames, converted by 44100/48000 into frames of the file.
  const double lead = acc.latencyFrames() * 0.91875;  // in frames of the 44.1 kHz file
  ASSERT_GT(lead, 44100 * 0.05) << "a stretcher holds more than 50 ms";
  struct Case {
    double songPosition;
    uint64_t positionAfter;
  } cases[] = {
      // 2,205 frames ahead of what is heard: jump, then feed 512 x 0.91875.
      {0.05, static_cast<uint64_t>(2205 + lead) + 470},
      // 1,000 frames ahead: no jump.
      {(1000.0 - lead) / 44100.0, 470},
  };
  for (const Case& c : cases) {
    acc.loadDecoded(constantAudio(44100, 200000, 0.1f, 0.1f));
    acc.setQuarterTimes(quarters);
    acc.setOffsetMs(0);
    acc.setClockCorrection(true, 16.0);
    acc.setSongPosition(c.songPosition);
    acc.setFeeding(true);
    renderBlock(512);
    EXPECT_NEAR(static_cast<double>(acc.position()), static_cast<double>(c.positionAfter), 1.0) << c.songPosition;
  }
  // Past the song's end, or not playing with rhythm, no correction happens.
  acc.loadDecoded(constantAudio(44100, 200000, 0.1f, 0.1f));
  // With correction off a song position of 5 s is ignored and only the block's 470 frames are fed.
  acc.setClockCorrection(false, 16.0);
  acc.setSongPosition(5.0);
  acc.setFeeding(true);
  renderBlock(512);
  EXPECT_EQ(acc.position(), 470u);
}

TEST_F(AccompanimentTest, PitchFollowsTranspositionFoldedIntoSixSemitones) {
  struct Case {
    int transposition;
    float pitch;
  } cases[] = {{0, 0}, {5, 5}, {6, 6}, {7, -5}, {12, 0}, {13, 1}, {-7, 5}, {-6, -6}, {-19, 5}};
  for (const Case& c : cases) {
    acc.setPitchFromTransposition(c.transposition);
    EXPECT_EQ(acc.pitchSemitones(), c.pitch) << c.transposition;
  }
}

TEST_F(AccompanimentTest, StopsFeedingAtTheEndAndReportsIt) {
  acc.loadDecoded(constantAudio(48000, 1000, 0.5f, -0.5f));
  acc.setFeeding(true);
  // Four blocks ask for 2048 frames of a 1000-frame file at equal rates, so feeding stops at the
  // end and the position stays at 1000.
  for (int i = 0; i < 4; ++i) renderBlock(512);
  EXPECT_TRUE(acc.endReached());
  EXPECT_EQ(acc.position(), 1000u);
}

TEST_F(AccompanimentTest, StretchedOutputCarriesTheFileAtUnitTempo) {
  acc.loadDecoded(constantAudio(48000, 48000, 0.25f, 0.0f));
  acc.setFeeding(true);
  double sum = 0;
  int counted = 0;
  for (int i = 0; i < 60; ++i) {
    renderBlock(512);
    // The first 20 blocks, about 213 ms, are skipped so only output past the stretcher's latency
    // is averaged.
    if (i < 20) continue;  // stretcher latency
    for (int f = 0; f < 512; ++f, ++counted) sum += out[2 * f];
  }
  // The left channel's mean stays near the file's 0.25 within 0.02.
  EXPECT_NEAR(sum / counted, 0.25, 0.02);
}

// mp3 files are made with lame from raw PCM; skipped when lame is missing.
class Mp3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests are skipped where lame is not on the PATH; the folder is named with gtest's random
    // seed.
    if (std::system("command -v lame >/dev/null 2>&1") != 0) GTEST_SKIP() << "lame missing";
    dir = std::filesystem::temp_directory_path() /
          ("sorvane_engine_mp3_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // A mono 44,100 Hz sine of `seconds`, encoded to mp3.
  std::string makeMonoMp3(double seconds) {
    std::string raw = (dir / "tone.raw").string(), mp3 = (dir / "tone.mp3").string();
    std::ofstream f(raw, std::ios::binary);
    int frames = static_cast<int>(44100 * seconds);
    for (int i = 0; i < frames; ++i) {
      auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * i / 44100.0));
      f.write(reinterpret_cast<const char*>(&s), 2);
    }
    f.close();
    // Raw input at 44.1 kHz, 16-bit signed little-endian, encoded in mono mode.
    std::string cmd = "lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m " +
                      raw + " " + mp3;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return mp3;
  }
  std::filesystem::path dir;
};

TEST_F(Mp3Test, MonoFilePlaysOnBothChannels) {
  DecodedAudio audio;
  std::string error;
  // The decoder keeps sourceChannels at 1 but stores two equal samples per frame, which the loop
  // below checks.
  ASSERT_TRUE(decodeMp3(makeMonoMp3(1.0), &audio, &error)) << error;
  EXPECT_EQ(audio.sourceChannels, 1);
  EXPECT_EQ(audio.sampleRate, 44100);
  // The frame count allows 2000 frames of slack for the padding mp3 encoding adds.
  EXPECT_NEAR(static_cast<double>(audio.frames), 44100, 2000);
  double energy = 0;
  for (uint64_t i = 0; i < audio.frames; ++i) {
    ASSERT_EQ(audio.samples[2 * i], audio.samples[2 * i + 1]);
    energy += audio.samples[2 * i] * audio.samples[2 * i];
  }
  // A sine of peak 12000/32768, about 0.366, has a mean square of about 0.067.
  EXPECT_GT(energy / audio.frames, 0.05);  // 12000/32768 sine: about 0.067
}

TEST_F(Mp3Test, BrokenFileLeavesNothingLoadedAndNamesTheFile) {
  std::string bad = (dir / "not an mp3.mp3").string();
  std::ofstream(bad) << "this is text, not audio\n";
  ManualClock clock;
  CallbackGate gate;
  Accompaniment acc(clock, gate);
  // A good load first makes loaded() true, so the failed load must clear it.
  acc.loadDecoded(constantAudio(48000, 100, 0, 0));
  std::string error;
  EXPECT_FALSE(acc.load(bad, &error));
  EXPECT_FALSE(acc.loaded());
  EXPECT_NE(error.find("not an mp3.mp3"), std::string::npos) << error;
  // A missing file is refused too, and its error names the file.
  EXPECT_FALSE(acc.load((dir / "missing.mp3").string(), &error));
  EXPECT_NE(error.find("missing.mp3"), std::string::npos) << error;
}

TEST(EngineAccompaniment, SplitSendsTheAccompanimentToTheHelpEarOnly) {
  ManualClock clock;
  AudioEngine engine(clock);
  engine.setInstrumentsLoaded(true);
  engine.setSynthsUsable(true);
  // Split mixes the accompaniment to mono, (0.3 + 0.1) × 0.5, and sends it to the left channel
  // only, so the right stays exactly zero.
  engine.setSplit(true);
  engine.accompaniment().loadDecoded(constantAudio(48000, 96000, 0.3f, 0.1f));
  engine.accompaniment().setFeeding(true);
  std::vector<float> block(2 * 512);
  double left = 0, right = 0;
  for (int b = 0; b < 40; ++b) {
    std::fill(block.begin(), block.end(), 0.0f);
    engine.audioOut(block.data(), 512, 2);
    // The first 20 blocks cover the stretcher latency; the last 20 are summed, which the 20 × 512
    // in the expected value counts.
    if (b < 20) continue;
    for (int i = 0; i < 512; ++i) {
      left += block[2 * i];
      right += block[2 * i + 1];
    }
  }
  double expected = (0.3 + 0.1) * 0.5 * engine.accompanimentGain() * engine.masterGain() *
                    engine.followerGain() * 20 * 512;
  EXPECT_NEAR(left, expected, expected * 0.05);
  EXPECT_EQ(right, 0.0);
}

}  // namespace
}  // namespace sorvane

namespace sorvane {
namespace {

// A 440 Hz burst on every second of a 44.1 kHz file.
DecodedAudio burstsEverySecond(int seconds) {
  // Second 0 is silent, and each whole second from 1 to seconds-1 starts a 0.1 s burst of
  // amplitude 0.5 on both channels, so every onset sits on a second boundary.
  const int rate = 44100;
  DecodedAudio a = constantAudio(rate, static_cast<uint64_t>(rate) * seconds, 0.0f, 0.0f);
  for (int s = 1; s < seconds; ++s)
    for (int i = 0; i < rate / 10; ++i)
      a.samples[2 * (static_cast<size_t>(s) * rate + i)] = a.samples[2 * (static_cast<size_t>(s) * rate + i) + 1] =
          0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / rate));
  return a;
}

// What is heard lies on the clock: a burst the file has at second s sounds
// s seconds (at the tempo ratio) after the song's position 0, whatever the
// block size, the tempo ratio and the pitch, within 10 ms.
TEST_F(AccompanimentTest, HeardBurstsLieOnTheClock) {
  struct Case {
    int block;
    float tempo;
    int transposition;
  } cases[] = {{64, 1.0f, 0}, {512, 1.0f, 0}, {256, 1.25f, 0}, {128, 0.8f, 2}, {512, 1.0f, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block << " " << c.tempo << " " << c.transposition);
    Accompaniment a(clock, gate);
    a.loadDecoded(burstsEverySecond(8));
    a.setPitchFromTransposition(c.transposition);
    a.setTempoRatio(c.tempo);
    std::vector<double> quarters;
    for (int i = 0; i < 10; ++i) quarters.push_back(i);  // the file's seconds
    a.setQuarterTimes(quarters);
    a.setOffsetMs(0);
    a.setClockCorrection(true, 10.0);
    a.setFeeding(true);
    std::vector<float> heard, block(2 * static_cast<size_t>(c.block));
    // Six seconds of 48 kHz output; before each block the song position is set from the output
    // time times the tempo, as a running clock would set it.
    for (int64_t done = 0; done < 48000 * 6; done += c.block) {
      a.setSongPosition(static_cast<double>(done) / 48000 * c.tempo);  // quarters = file seconds
      a.render(block.data(), c.block);
      for (int i = 0; i < c.block; ++i) heard.push_back(block[2 * static_cast<size_t>(i)]);
    }
    for (int s = 1; s <= 4; ++s) {
      // The burst at file second s should be heard at s divided by the tempo: with tempo 1.25 and
      // s = 2 that is 1.6 s, frame 76800.
      const double expected = s / c.tempo * 48000;
      // The search starts 300 ms early, and the first sample above 0.1 marks the heard onset; the
      // gap divided by 48 frames per ms is checked within 10 ms.
      size_t i = static_cast<size_t>(expected - 0.3 * 48000);
      while (i < heard.size() && std::fabs(heard[i]) < 0.1f) ++i;
      EXPECT_NEAR((static_cast<double>(i) - expected) / 48.0, 0.0, 10.0) << "second " << s << ", ms late";
    }
  }
}

}  // namespace
}  // namespace sorvane
