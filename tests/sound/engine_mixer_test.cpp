// The mixer: readiness, routing of every source (split and not), MIDI OUT
// mode, the gain follower, the reverb and the synthesizer hand-over.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "sound/audio_engine.h"

namespace sorvane {
namespace {

using testing::constSynth;

constexpr float kGain10 = 2.5118864f;  // stepper 10: 10^1.4 / 10

struct Block {
  std::vector<float> data;
  float left(int i) const { return data[2 * i]; }
  float right(int i) const { return data[2 * i + 1]; }
};

Block render(AudioEngine& engine, int frames = 64) {
  Block b{std::vector<float>(2 * frames, 0.0f)};
  engine.audioOut(b.data.data(), frames, 2);
  return b;
}

class EngineMixerTest : public ::testing::Test {
 protected:
  EngineMixerTest() : engine(clock) {
    engine.setInstrumentsLoaded(true);
    engine.setSynthsUsable(true);
  }
  ManualClock clock;
  AudioEngine engine;
};

TEST_F(EngineMixerTest, SilentUntilBothReadinessFlagsAreSet) {
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.1f, 0.1f));
  struct Case {
    bool loaded, usable;
    bool sounds;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const Case& c : cases) {
    engine.setInstrumentsLoaded(c.loaded);
    engine.setSynthsUsable(c.usable);
    Block b = render(engine);
    EXPECT_EQ(b.left(10) != 0.0f, c.sounds) << c.loaded << c.usable;
  }
}

TEST_F(EngineMixerTest, RoutesEverySourceWithAndWithoutSplit) {
  // User (main) 0.01/0.03 with user gain; track, guide and interface without gain.
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.01f, 0.03f));
  engine.setSynth(AudioEngine::trackSlot(5), constSynth(0.02f, 0.0f));
  engine.setSynth(AudioEngine::kGuideSlot, constSynth(0.0f, 0.04f));
  engine.setSynth(AudioEngine::kInterfaceSlot, constSynth(0.01f, 0.01f));
  engine.setTrackUsed(5, true);
  engine.setSongRunning(true);
  engine.setAudioGuide(true);
  const float m = kGain10;
  const float u = kGain10;
  const float others = 0.02f + 0.04f + 0.02f;
  struct Case {
    bool split;
    float left, right;
  } cases[] = {
      {false, m * (0.01f * u + 0.02f + 0.0f + 0.01f), m * (0.03f * u + 0.0f + 0.04f + 0.01f)},
      // Split: help channel on the left ear, the user's instrument on the right.
      {true, m * others * 0.5f, m * (0.01f + 0.03f) * u * 0.5f},
  };
  for (const Case& c : cases) {
    engine.setSplit(c.split);
    Block b = render(engine);
    EXPECT_NEAR(b.left(7), c.left, 1e-5) << "split " << c.split;
    EXPECT_NEAR(b.right(7), c.right, 1e-5) << "split " << c.split;
  }
}

TEST_F(EngineMixerTest, TrackGuideAndInterfaceFollowTheirSwitches) {
  engine.setSynth(AudioEngine::trackSlot(0), constSynth(0.1f, 0.1f));
  engine.setSynth(AudioEngine::kGuideSlot, constSynth(0.01f, 0.01f));
  engine.setSynth(AudioEngine::kInterfaceSlot, constSynth(0.001f, 0.001f));
  struct Case {
    bool used, running, guide, interface;
    float expected;  // before master gain
  } cases[] = {
      {true, true, true, true, 0.111f},   {false, true, true, true, 0.011f},
      {true, false, true, true, 0.001f},  // nothing of the song renders while stopped
      {true, true, false, true, 0.101f},  {true, true, true, false, 0.11f},
  };
  for (const Case& c : cases) {
    engine.setTrackUsed(0, c.used);
    engine.setSongRunning(c.running);
    engine.setAudioGuide(c.guide);
    engine.setInterfaceSounds(c.interface);
    Block b = render(engine);
    EXPECT_NEAR(b.left(3), c.expected * kGain10, 1e-5)
        << c.used << c.running << c.guide << c.interface;
  }
}

TEST_F(EngineMixerTest, SilentSynthesizersStillTakeTheirNoteEvents) {
  engine.setSynth(AudioEngine::kGuideSlot, constSynth(0.0f, 0.0f));
  engine.setSynth(AudioEngine::trackSlot(2), constSynth(0.0f, 0.0f));
  engine.setTrackUsed(2, true);  // song stopped and guide off: neither renders
  for (int block = 0; block < 8; ++block) {
    for (int i = 0; i < 600; ++i) {
      engine.noteOff(AudioEngine::kGuideSlot, 1, i % 128, true);
      engine.noteOff(AudioEngine::trackSlot(2), 1, i % 128, true);
    }
    render(engine);
  }
  EXPECT_EQ(engine.synth(AudioEngine::kGuideSlot)->droppedEvents(), 0u);
  EXPECT_EQ(engine.synth(AudioEngine::trackSlot(2))->droppedEvents(), 0u);
}

TEST_F(EngineMixerTest, MidiOutModePlaysOnlyTheAccompanimentWithoutMasterGain) {
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.1f, 0.1f));
  engine.setMidiOutMode(true);
  engine.setInstrumentsLoaded(false);  // readiness does not matter for MIDI OUT
  Block b = render(engine);
  for (float v : b.data) ASSERT_EQ(v, 0.0f);

  DecodedAudio audio;
  audio.sampleRate = 48000;
  audio.sourceChannels = 2;
  audio.frames = 48000;
  audio.samples.assign(2 * audio.frames, 0.3f);
  engine.accompaniment().loadDecoded(std::move(audio));
  engine.accompaniment().setFeeding(true);
  for (int i = 0; i < 30; ++i) b = render(engine, 512);  // past the stretcher's latency
  EXPECT_NEAR(b.left(100), 0.3f * engine.accompanimentGain(), 0.01f);
  EXPECT_NEAR(b.right(100), 0.3f * engine.accompanimentGain(), 0.01f);
}

TEST_F(EngineMixerTest, GainFollowerFallsAfterLoudBlockAndClimbsBackTo099) {
  // 2.0 x 6.31 stays above 0.95 even at the follower's floor of 0.1.
  engine.setSynth(AudioEngine::kMainSlot, constSynth(2.0f, 2.0f));
  render(engine, 100);  // peak of this block drives the next
  EXPECT_FLOAT_EQ(engine.followerGain(), 1.0f);
  render(engine, 100);
  EXPECT_NEAR(engine.followerGain(), 1.0f - 100 * 0.0001f, 1e-4);
  for (int i = 0; i < 200; ++i) render(engine, 100);
  EXPECT_NEAR(engine.followerGain(), 0.1f, 2e-4);  // floor
  engine.setSynth(AudioEngine::kMainSlot, nullptr);
  for (int i = 0; i < 200; ++i) render(engine, 100);
  EXPECT_NEAR(engine.followerGain(), 0.99f, 2e-4);  // climbs back to 0.99, not 1.0
  EXPECT_LT(engine.followerGain(), 0.9902f);
}

TEST_F(EngineMixerTest, ReverbEchoesTheUserInstrumentAtTheFirstTap) {
  engine.setReverb(true);
  engine.setUserStepper(10);
  engine.setMasterStepper(10);
  // A one-block impulse of 0.01 then silence: the first echo comes 3,792 frames later.
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.01f, 0.0f));
  Block first = render(engine, 16);
  engine.setSynth(AudioEngine::kMainSlot, nullptr);
  std::vector<float> rest(2 * 4000, 0.0f);
  engine.audioOut(rest.data(), 4000, 2);
  int echoFrame = 3792 - 16;
  float expected = first.left(0) * 0.0562f * 0.5f;
  EXPECT_NEAR(rest[2 * echoFrame], expected, 1e-7);
  EXPECT_EQ(rest[2 * (echoFrame - 1)], 0.0f);
  EXPECT_EQ(rest[2 * echoFrame + 1], 0.0f);  // the right ring stayed silent

  // While the synthesizers are unusable the rings are wiped: no echo afterwards.
  engine.setSynthsUsable(false);
  render(engine, 16);
  engine.setSynthsUsable(true);
  std::vector<float> after(2 * 8000, 0.0f);
  engine.audioOut(after.data(), 8000, 2);
  for (float v : after) ASSERT_EQ(v, 0.0f);
}

// The safety limiter at the end of the mix: exact below -3 dBFS, never a
// sample at or above full scale, however loud the sources.
TEST_F(EngineMixerTest, LimiterLeavesQuietMixAloneAndNeverClips) {
  const struct {
    float level;  // constant source level before the 6.31 of user and master gain
    bool untouched;
  } cases[] = {{0.01f, true}, {0.11f, true}, {0.2f, false}, {3.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    AudioEngine e(clock);
    e.setInstrumentsLoaded(true);
    e.setSynthsUsable(true);
    e.setSynth(AudioEngine::kMainSlot, constSynth(c.level, -c.level));
    Block b = render(e, 2000);
    for (int i = 0; i < 2000; ++i) {
      ASSERT_LE(std::fabs(b.left(i)), SafetyLimiter::kCeiling) << i;
      ASSERT_LE(std::fabs(b.right(i)), SafetyLimiter::kCeiling) << i;
    }
    if (c.untouched) {
      EXPECT_EQ(b.left(1999), c.level * kGain10 * kGain10 * e.followerGain());
    } else {
      EXPECT_GT(b.left(1999), SafetyLimiter::kThreshold * 0.99f);
    }
  }
}

// After a loud passage the limiter lets go completely: once the mix has
// stayed quiet for a while the output is the mix itself again, exactly.
TEST_F(EngineMixerTest, LimiterIsTransparentAgainAfterALoudPassage) {
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.2f, -0.2f));  // x 6.31: above the threshold
  std::vector<float> loud(2 * 4800);
  engine.audioOut(loud.data(), 4800, 2);
  ASSERT_LT(loud[2 * 4799], 0.2f * kGain10 * kGain10 * engine.followerGain() * 0.9f);
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.01f, -0.01f));
  std::vector<float> quiet(2 * 96000);  // two seconds: the follower back at 0.99, the limiter released
  engine.audioOut(quiet.data(), 96000, 2);
  Block b = render(engine, 64);
  const float mixGain = engine.followerGain() * kGain10;  // the follower's value x master
  EXPECT_EQ(b.left(63), 0.01f * kGain10 * mixGain);
  EXPECT_EQ(b.right(63), -0.01f * kGain10 * mixGain);
}

// An Inf from any source, with the reverb's feedback on, leaves silence for
// that frame and nothing non-finite afterwards.
TEST_F(EngineMixerTest, NonFiniteSourcesNeverReachTheOutputOrTheReverb) {
  engine.setReverb(true);
  engine.setSynth(AudioEngine::kMainSlot, constSynth(INFINITY, NAN));
  engine.setSynth(AudioEngine::kInterfaceSlot, constSynth(-INFINITY, 0.0f));
  Block loud = render(engine, 64);
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.01f, 0.01f));
  engine.setSynth(AudioEngine::kInterfaceSlot, nullptr);
  std::vector<float> rest(2 * 40000, 0.0f);
  engine.audioOut(rest.data(), 40000, 2);
  for (float v : loud.data) ASSERT_EQ(v, 0.0f);
  for (float v : rest) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(rest.back(), 0.0f);
}

TEST_F(EngineMixerTest, BlocksLargerThanTheWorkingBuffersRenderInPieces) {
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.01f, 0.02f));
  Block b = render(engine, 2500);
  EXPECT_NEAR(b.left(2499), 0.01f * kGain10 * kGain10, 1e-5);
  EXPECT_NEAR(b.right(1024), 0.02f * kGain10 * kGain10, 1e-5);
}

TEST_F(EngineMixerTest, OfflineRenderMatchesTheCallbackPath) {
  engine.setSynth(AudioEngine::kMainSlot, constSynth(0.05f, 0.0f));
  std::vector<float> out(2 * 1000, 1.0f);
  engine.renderOffline(out.data(), 1000, 256);
  EXPECT_NEAR(out[2 * 999], 0.05f * kGain10 * kGain10, 1e-5);
  EXPECT_EQ(out[2 * 999 + 1], 0.0f);
}

TEST(EngineHandOver, SwappingSynthesizersWhileRenderingAndSendingFreesEveryOldOne) {
  SteadyClock clock;
  AudioEngine engine(clock);
  engine.setInstrumentsLoaded(true);
  engine.setSynthsUsable(true);
  std::atomic<int> destroyed{0};
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> block(2 * 64);
    while (!stop.load()) engine.audioOut(block.data(), 64, 2);
  });
  std::thread notes([&] {  // another thread sends notes into whatever synthesizer is there
    for (int i = 0; !stop.load(); ++i) engine.noteOn(AudioEngine::kMainSlot, 1, i % 128, 0.5f);
  });
  for (int i = 0; i < 300; ++i)
    engine.setSynth(AudioEngine::kMainSlot, constSynth(0.01f, 0.01f, &destroyed));
  stop.store(true);
  audio.join();
  notes.join();
  EXPECT_EQ(destroyed.load(), 299);
  EXPECT_FALSE(engine.noteOn(AudioEngine::kGuideSlot, 1, 60, 0.5f));  // empty slot
}

}  // namespace
}  // namespace sorvane
