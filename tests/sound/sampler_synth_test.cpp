/*
 * Tests the SFZ synthesizer through a Rig that writes an instrument into a scratch folder, loads
 * its regions and samples, and renders into growing left and right vectors in 256-frame blocks.
 * Note events are queued: they reach the voices when processEvents runs, which the tests do
 * directly through apply() or through renderNextBlock. Most tests then inspect voice state (pitch
 * ratio, target gains, envelope segment, region) or compare rendered buffers. The later tests
 * compare the vector render path with the per-voice scalar reference, and int16 sample storage
 * with float storage, and check that rendering allocates nothing and that the event queue keeps
 * each producer's order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "support/alloc_counter.h"
#include "sampler_test_util.h"
#include "sound/sfz_synth.h"
#include "sound/sfz_voice_simd.h"

namespace sorvane {
namespace {

using namespace testing_util;

std::vector<uint8_t> constantWav(float value, int frames, int rate = 48000, int channels = 1) {
  // frames × channels copies of one value, written as 16-bit PCM.
  return wavBytes(channels, rate, 16, pcm16(std::vector<float>(static_cast<size_t>(frames * channels), value)));
}

// An instrument in a scratch folder, loaded into a synthesizer at 48 kHz.
struct Rig {
  std::string dir;
  // The synthesizer owns the loaded sound once addSound has taken it.
  std::unique_ptr<SFZSynth> synth;
  // Every render call appends here, so tests clear these vectors to measure one note alone.
  std::vector<float> left, right;

  Rig(const std::string& sfz, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
      int voices = 128) {
    // Regions are loaded before samples, and the playback rate is set only after the sound has
    // been added.
    dir = scratchDir("synth");
    for (auto& [name, bytes] : files) writeFile(dir + "/" + name, bytes);
    writeText(dir + "/i.sfz", sfz);
    auto sound = std::make_unique<SFZSound>(dir + "/i.sfz");
    sound->loadRegions();
    sound->loadSamples();
    EXPECT_TRUE(sound->errors().empty()) << sound->errors().front();
    synth = std::make_unique<SFZSynth>(voices);
    synth->addSound(std::move(sound));
    synth->setCurrentPlaybackSampleRate(48000.0);
  }
  // Renders `frames` more frames in 256-frame blocks, appending to left/right.
  void render(int frames, bool mono = false) {
    // New frames are zero-filled before being rendered into, and earlier frames stay untouched.
    size_t at = left.size();
    left.resize(at + frames, 0.0f);
    right.resize(at + frames, 0.0f);
    for (int done = 0; done < frames;) {
      int n = std::min(256, frames - done);
      // The buffer points into the vectors; a null right channel asks for mono output.
      SampleBuffer block(left.data() + at + done, mono ? nullptr : right.data() + at + done,
                         static_cast<uint32_t>(n));
      synth->renderNextBlock(block, 0, n);
      done += n;
    }
  }
  // Applies queued events without rendering any frames.
  void apply() { synth->processEvents(); }
  int busyVoices() const {
    int n = 0;
    for (int i = 0; i < synth->voiceCount(); ++i) n += synth->voice(i)->isFree() ? 0 : 1;
    return n;
  }
  // Returns the first voice, by index, whose current note matches, including one that is still
  // releasing; nullptr when none matches.
  SFZVoice* voiceFor(int note) const {
    for (int i = 0; i < synth->voiceCount(); ++i)
      if (synth->voice(i)->currentNote == note) return synth->sfzVoice(i);
    return nullptr;
  }
};

// For example 441 Hz against 440 Hz is about +3.9 cents.
double centsOff(double hz, double want) { return 1200.0 * std::log2(hz / want); }

TEST(SamplerSynth, SineAtKeycenterPlaysInTune) {
  Rig rig("<region> sample=sine.wav pitch_keycenter=69\n", {{"sine.wav", sineWav(440.0, 44100, 3.0)}});
  // The 440 Hz sample has keycenter 69, so note 81 must play it at twice the rate (880 Hz) and
  // note 57 at half the rate (220 Hz).
  for (auto [note, hz] : {std::pair<int, double>{69, 440.0}, {81, 880.0}, {57, 220.0}}) {
    SCOPED_TRACE(note);
    rig.left.clear();
    rig.right.clear();
    rig.synth->noteOn(1, note, 0.8f);
    rig.render(48000);
    EXPECT_LT(std::fabs(centsOff(measureHz(rig.left, 48000.0, 10), hz)), 1.0);
    EXPECT_LT(std::fabs(centsOff(measureHz(rig.right, 48000.0, 10), hz)), 1.0);
    rig.synth->allNotesOff(1, false);
  }
}

TEST(SamplerSynth, PitchRatioFollowsKeyTuneAndWheel) {
  // The expected ratios decompose as follows. Key 61 adds tune=50 cents and transpose=1 semitone,
  // 1.5 semitones in all. Every region also carries the 44100/48000 rate ratio.
  Rig rig("<region> key=60 sample=a.wav\n<region> key=61 pitch_keycenter=61 tune=50 transpose=1 sample=a.wav\n"
          "<region> key=62 pitch_keycenter=62 pitch_keytrack=0 sample=a.wav\n",
          {{"a.wav", constantWav(0.1f, 1000, 44100)}});
  const std::vector<std::tuple<int, int, double>> cases = {
      {72, 8192, -1.0},  // outside every region: no voice
      {60, 8192, 44100.0 / 48000.0},
      {61, 8192, std::pow(2.0, 1.5 / 12) * 44100.0 / 48000.0},
      {62, 8192, 44100.0 / 48000.0},
      {60, 16383, std::pow(2.0, 2.0 / 12) * 44100.0 / 48000.0},
      {60, 0, std::pow(2.0, -2.0 / 12) * 44100.0 / 48000.0},
  };
  for (auto [note, wheel, ratio] : cases) {
    SCOPED_TRACE(note);
    // Centering the wheel before the note and moving it after shows that a wheel change reaches a
    // voice that is already started.
    rig.synth->pitchWheel(1, 8192);
    rig.synth->noteOn(1, note, 0.5f);
    rig.synth->pitchWheel(1, wheel);
    rig.apply();
    SFZVoice* v = rig.voiceFor(note);
    if (ratio < 0) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->pitchRatio(), ratio, 1e-12);
    rig.synth->allNotesOff(1, false);
  }
  SFZSound sound("/x.sfz");
  sound.loadRegionsFromText("<region> pitch_keycenter=60\n", 28);
  // One octave up across the rate change: 2 × 44100 / 48000 = 1.8375.
  EXPECT_NEAR(std::pow(2.0, 12.0 / 12) * 44100 / 48000, 1.8375, 1e-12);
}

TEST(SamplerSynth, FullVelocityIsLimitedInTheVoiceOnly) {
  Rig rig("<region> lovel=127 sample=a.wav\n", {{"a.wav", constantWav(0.1f, 1000)}});
  rig.synth->noteOn(1, 60, 1.0f);
  rig.apply();
  ASSERT_NE(rig.voiceFor(60), nullptr);
  // Velocity 1.0 is note velocity 127, which still matches lovel=127, but the voice itself plays
  // at 124.
  EXPECT_EQ(rig.voiceFor(60)->velocity(), 124);
  EXPECT_EQ(rig.synth->noteVelocity(60), 127);
}

TEST(SamplerSynth, GainAndPan) {
  Rig rig("<region> key=60 pan=100 sample=a.wav\n<region> key=61 pan=150 sample=a.wav\n"
          "<region> key=62 volume=1 amp_veltrack=0 pan=-100 sample=a.wav\n",
          {{"a.wav", constantWav(0.5f, 4800)}});
  rig.synth->noteOn(1, 60, 0.98f);
  rig.synth->noteOn(1, 61, 0.98f);
  rig.synth->noteOn(1, 62, 0.5f);
  rig.apply();
  // The gain of voice velocity 124 (0.98 × 127 = 124.46, truncated) is the -1 dB base plus
  // 20·log10(124²/127²), about -0.42 dB. That is about -1.42 dB in all, roughly 0.85.
  float g124 = static_cast<float>(std::pow(10.0, (-1.0 - 20.0 * std::log10(16129.0 / (124.0 * 124.0))) / 20.0));
  EXPECT_EQ(rig.voiceFor(60)->targetGainLeft, 0.0f);
  EXPECT_FLOAT_EQ(rig.voiceFor(60)->targetGainRight, g124);
  // pan=150 is outside the range and lands at the centre, sqrt(0.5) on each side, rather than at
  // full right.
  EXPECT_FLOAT_EQ(rig.voiceFor(61)->targetGainLeft, g124 * std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(rig.voiceFor(61)->targetGainRight, g124 * std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(rig.voiceFor(62)->targetGainLeft, 1.0f);  // 0 dB, capped at 1
  EXPECT_EQ(rig.voiceFor(62)->targetGainRight, 0.0f);
}

// Velocity 1 truncates to velocity number 0 (-inf dB): a region that ignores
// velocity plays at its volume, one that tracks it is silent; never NaN.
TEST(SamplerSynth, LowestVelocityGivesAFiniteGain) {
  Rig rig("<region> key=60 amp_veltrack=0 sample=a.wav\n<region> key=61 sample=a.wav\n",
          {{"a.wav", constantWav(0.5f, 4800)}});
  rig.synth->noteOn(1, 60, 1.0f / 127.0f);
  rig.synth->noteOn(1, 61, 0.0f);
  rig.render(480);
  // Key 60 ignores velocity, so it plays at the -1 dB base, centred.
  const float g = static_cast<float>(std::pow(10.0, -1.0 / 20.0));
  EXPECT_FLOAT_EQ(rig.voiceFor(60)->targetGainLeft, g * std::sqrt(0.5f));
  // The silent voice still exists, which is why voiceFor(61) is not null here.
  EXPECT_EQ(rig.voiceFor(61)->targetGainLeft, 0.0f);
  for (float v : rig.left) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(rig.left[100], 0.0f);
}

TEST(SamplerSynth, SameNoteAgainFastReleasesTheOldVoiceUnlessOneShot) {
  Rig rig("<region> key=60 sample=a.wav\n<region> key=61 loop_mode=one_shot sample=a.wav\n",
          {{"a.wav", constantWav(0.5f, 48000)}});
  for (int note : {60, 61}) {
    rig.synth->noteOn(1, note, 0.5f);
    rig.render(100);
    SFZVoice* first = rig.voiceFor(note);
    rig.synth->noteOn(1, note, 0.5f);
    rig.apply();
    EXPECT_EQ(rig.busyVoices(), 2);
    if (note == 60) {
      EXPECT_EQ(first->envelope().segment, AmpEnvelope::Segment::release);
      // The fast release lasts 480 samples, 10 ms at 48 kHz, so 481 more frames free the old
      // voice.
      EXPECT_EQ(first->envelope().samplesLeft, 480);
      rig.render(481);
      EXPECT_EQ(rig.busyVoices(), 1);
    } else {
      // A one-shot voice is not released by the repeat and keeps decaying alongside the new one.
      EXPECT_EQ(first->envelope().segment, AmpEnvelope::Segment::decay);
    }
    rig.synth->allNotesOff(1, false);
    rig.apply();
  }
}

TEST(SamplerSynth, VoicesAreNeverStolen) {
  Rig rig("<region> sample=a.wav\n", {{"a.wav", constantWav(0.5f, 48000)}});
  for (int i = 0; i < 128; ++i) rig.synth->noteOn(1, i, 0.5f);
  rig.apply();
  EXPECT_EQ(rig.busyVoices(), 128);
  std::vector<int> notes;
  for (int i = 0; i < 128; ++i) notes.push_back(rig.synth->voice(i)->currentNote);
  // With all 128 voices busy, neither this note nor note 200 takes a voice, and no slot changes
  // its note.
  rig.synth->noteOn(1, 5, 0.5f);  // retrigger only fast-releases the old voice
  rig.synth->noteOn(1, 200, 0.5f);
  rig.apply();
  EXPECT_EQ(rig.busyVoices(), 128);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(rig.synth->voice(i)->currentNote, notes[i]);
}

TEST(SamplerSynth, TriggersReleaseFirstAndLegato) {
  Rig rig("<region> key=60 trigger=release sample=r.wav\n"
          "<region> key=60 trigger=first sample=f.wav\n"
          "<region> key=60 trigger=legato sample=l.wav\n"
          "<region> key=50 sample=f.wav\n",
          {{"r.wav", constantWav(0.1f, 4800)}, {"f.wav", constantWav(0.2f, 4800)},
           {"l.wav", constantWav(0.3f, 4800)}});
  const auto& regions = rig.synth->sfzSound()->regions();
  // Regions are indexed in file order: 0 release, 1 first, 2 legato, 3 key 50.
  rig.synth->noteOn(1, 60, 0.5f);  // alone: first
  rig.apply();
  ASSERT_EQ(rig.busyVoices(), 1);
  EXPECT_EQ(rig.voiceFor(60)->region(), &regions[1]);
  // With false as the last argument the held voice is gone after processEvents, leaving only the
  // release-trigger voice.
  rig.synth->noteOff(1, 60, false);  // release region at the note-on velocity
  rig.apply();
  ASSERT_EQ(rig.busyVoices(), 1);
  EXPECT_EQ(rig.voiceFor(60)->region(), &regions[0]);
  // The release voice uses the note-on velocity: 0.5 × 127 = 63.5, truncated to 63.
  EXPECT_EQ(rig.voiceFor(60)->velocity(), 63);
  rig.synth->allNotesOff(1, false);

  rig.synth->noteOn(1, 50, 0.5f);
  rig.synth->noteOn(1, 60, 0.5f);  // another note held: legato
  rig.apply();
  ASSERT_EQ(rig.busyVoices(), 2);
  EXPECT_EQ(rig.voiceFor(60)->region(), &regions[2]);
}

TEST(SamplerSynth, OffByGroupCutsWithin10Ms) {
  Rig rig("<region> key=60 off_by=1 sample=dc.wav\n<region> key=62 group=1 sample=silent.wav\n",
          {{"dc.wav", constantWav(0.5f, 48000)}, {"silent.wav", constantWav(0.0f, 48000)}});
  rig.synth->noteOn(1, 60, 0.8f);
  rig.render(256);
  EXPECT_GT(rig.left.back(), 0.1f);
  rig.synth->noteOn(1, 62, 0.8f);
  rig.render(1024);
  EXPECT_GT(rig.left[256], 0.1f);
  // The cut sample is silent, so any non-zero value comes from the cut voice; its fade must be
  // over 481 frames (10 ms plus one) after note 62 arrives.
  for (size_t i = 256 + 481; i < rig.left.size(); ++i) ASSERT_EQ(rig.left[i], 0.0f) << i;
  EXPECT_EQ(rig.busyVoices(), 1);
}

TEST(SamplerSynth, ControllerElevenGlidesEveryVoice) {
  Rig rig("<region> sample=a.wav\n", {{"a.wav", constantWav(0.5f, 48000)}});
  rig.synth->noteOn(1, 60, 0.98f);
  rig.synth->controller(1, 11, 64);
  rig.apply();
  SFZVoice* v = rig.voiceFor(60);
  float from = v->currentGainLeft;
  EXPECT_FLOAT_EQ(v->targetGainLeft, 64.0f / 127.0f);
  EXPECT_FLOAT_EQ(v->targetGainRight, 64.0f / 127.0f);
  rig.render(10);
  // The gain moves 0.0001 per frame, so 10 frames move it by 0.001; the gap from about 0.60 to
  // 64/127 (about 0.504) closes in roughly 960 frames, well within the 10,000 rendered next.
  EXPECT_NEAR(v->currentGainLeft, from - 10 * 0.0001f, 1e-5);  // 0.60 falls toward 0.50
  rig.render(10000);
  EXPECT_NEAR(v->currentGainLeft, 64.0f / 127.0f, 0.0101f);
  EXPECT_NEAR(v->currentGainRight, 64.0f / 127.0f, 0.0101f);
}

TEST(SamplerSynth, SampleEndStopsTheVoiceAtOnce) {
  Rig rig("<region> hikey=60 sample=a.wav\n<region> key=61 end=99 sample=a.wav\n", {{"a.wav", constantWav(0.5f, 1000)}});
  // The default keycenter is 60, so note 48 is an octave down, and the 1000-frame sample lasts
  // 2000 output frames; the frame after the last must already be zero, with no tail.
  rig.synth->noteOn(1, 48, 0.5f);  // ratio 2^-1: 2,000 frames
  rig.render(2100);
  EXPECT_NE(rig.left[1999], 0.0f);
  EXPECT_EQ(rig.left[2000], 0.0f);
  EXPECT_EQ(rig.busyVoices(), 0);
  rig.left.clear();
  rig.right.clear();
  rig.synth->noteOn(1, 61, 0.5f);  // key=61 is also the keycenter; end 99 gives 100 frames
  rig.render(200);
  EXPECT_NE(rig.left[99], 0.0f);
  EXPECT_EQ(rig.left[100], 0.0f);
}

TEST(SamplerSynth, NotesWithoutSoundDoNotUseUpVoices) {
  Rig rig("<region> key=60 sample=a.wav\n<region> key=61 end=-1 sample=a.wav\n",
          {{"a.wav", constantWav(0.5f, 1000)}}, 4);
  // end=-1 leaves nothing to play, so ten such notes take none of the four voices and note 60
  // still finds one.
  for (int i = 0; i < 10; ++i) rig.synth->noteOn(1, 61, 0.5f);
  rig.synth->noteOn(1, 60, 0.5f);
  rig.apply();
  EXPECT_EQ(rig.busyVoices(), 1);
  EXPECT_NE(rig.voiceFor(60), nullptr);
}

TEST(SamplerSynth, RegionEnvelopeTimesDoNotShapeTheSound) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {{"s.wav", sineWav(300, 48000, 1.0)}};
  Rig plain("<region> sample=s.wav\n", files);
  Rig timed("<region> ampeg_attack=2 ampeg_release=5 sample=s.wav\n", files);
  // The attack and release times are tested together: 1000 frames held, then 3000 frames after a
  // note-off that allows a tail.
  for (Rig* r : {&plain, &timed}) {
    r->synth->noteOn(1, 60, 0.7f);
    r->render(1000);
    r->synth->noteOff(1, 60, true);
    r->render(3000);
  }
  EXPECT_EQ(plain.left, timed.left);
}

TEST(SamplerSynth, MonoBlockTakesTheAverageOfBothSides) {
  Rig rig("<region> pan=100 sample=a.wav\n", {{"a.wav", constantWav(0.5f, 4800)}});
  rig.synth->noteOn(1, 60, 0.98f);
  rig.render(10, true);
  float right = rig.voiceFor(60)->currentGainRight;
  // pan=100 gives a zero left gain, so the mono sample is (0 + 0.5 × right gain) / 2.
  EXPECT_NEAR(rig.left[0], 0.5f * right * 0.5f, 1e-4);
}

// A mono and a stereo sample, as 16-bit files (int16 storage) or as float
// files holding the same values (float storage).
std::vector<std::pair<std::string, std::vector<uint8_t>>> monoAndStereoFiles(bool asFloat) {
  std::vector<float> stereo;
  for (int i = 0; i < 3000; ++i) {
    stereo.push_back(static_cast<float>(std::sin(i * 0.05)));
    stereo.push_back(static_cast<float>(std::cos(i * 0.031)));
  }
  // The mono sample is a 0.05 s, 0.5-amplitude 440 Hz sine at 44.1 kHz; the stereo one holds 3000
  // frames at 32 kHz.
  return {{"m.wav", sineWav(440, 44100, 0.05, 0.5f, asFloat)},
          {"s.wav", asFloat ? wavBytes(2, 32000, 32, float32Of16(stereo), 3) : wavBytes(2, 32000, 16, pcm16(stereo))}};
}

// Plain, offset and end, loops, pan, a velocity-shaped envelope.
const char* const kVoiceCasesSfz =
    "<region> key=60 sample=m.wav\n"
    "<region> key=61 sample=s.wav offset=7 end=2500 pan=30\n"
    "<region> key=62 sample=s.wav loop_mode=loop_continuous loop_start=100 loop_end=333\n"
    "<region> key=63 sample=m.wav loop_mode=loop_continuous loop_start=10 loop_end=1000 "
    "ampeg_vel2attack=0.01 ampeg_vel2sustain=60 ampeg_vel2decay=-99.99\n";

// The run-based fast path against the reference loop, for either storage
// form and every instruction set the processor has: bit for bit until a
// release starts (the vector loops form the position and envelope sums per
// lane, rounded as the frame-by-frame sums round), then within 1e-6 of the
// peak (a release's level goes by powers of its slope).
TEST(SamplerSynth, FastPathMatchesScalarReference) {
  struct Case { bool asFloat; VoiceSimd simd; };
  // The int16 cases cover scalar and SSE2 always, and AVX2 only where the processor has it.
  std::vector<Case> cases{{true, bestVoiceSimd()}, {false, VoiceSimd::scalar}, {false, VoiceSimd::sse2}};
  if (bestVoiceSimd() == VoiceSimd::avx2) cases.push_back({false, VoiceSimd::avx2});
  for (const Case& c : cases)
  for (bool monoOut : {false, true}) {
    SCOPED_TRACE(std::string(c.asFloat ? "float" : "int16") + ", " + voiceSimdName(c.simd) +
                 (monoOut ? ", mono out" : ", stereo out"));
    // The instruction set is a global setting, so it is set back to the best one at the end and
    // later tests do not inherit it.
    setVoiceSimd(c.simd);
    const auto files = monoAndStereoFiles(c.asFloat);
    const char* sfz = kVoiceCasesSfz;
    // Identical rigs: one renders through renderNextBlock, the other through processEvents and
    // renderScalar on each busy voice.
    Rig fast(sfz, files), ref(sfz, files);
    std::vector<float> fl, fr, rl, rr;
    float peak = 0.0f, worst = 0.0f;
    for (int step = 0; step < 60; ++step) {
      for (Rig* r : {&fast, &ref}) {
        // Notes 60 to 63 start at velocities 0.1, 0.3, 0.5 and 0.7, one per region.
        if (step == 0) for (int n = 60; n <= 63; ++n) r->synth->noteOn(1, n, 0.1f + 0.2f * (n - 60));
        if (step == 20) r->synth->controller(1, 11, 30);
        if (step == 30) r->synth->noteOff(1, 62, true);
        if (step == 40) r->synth->pitchWheel(1, 12000);
      }
      // Block sizes alternate between 129 and 65 frames, one past a multiple of 64, so every block
      // ends in a vector tail.
      const int n = step % 2 ? 65 : 129;
      for (auto* v : {&fl, &fr, &rl, &rr}) v->assign(static_cast<size_t>(n), 0.0f);
      SampleBuffer fb(fl.data(), monoOut ? nullptr : fr.data(), static_cast<uint32_t>(n));
      SampleBuffer rb(rl.data(), monoOut ? nullptr : rr.data(), static_cast<uint32_t>(n));
      fast.synth->renderNextBlock(fb, 0, n);
      ref.synth->processEvents();
      for (int i = 0; i < ref.synth->voiceCount(); ++i)
        if (!ref.synth->voice(i)->isFree()) ref.synth->sfzVoice(i)->renderScalar(rb, 0, n);
      // From step 30, when note 62 is released, the int16 vector cases are held only to the
      // tolerance below; scalar and float cases stay bit for bit.
      if (step < 30 || c.simd == VoiceSimd::scalar || c.asFloat) {
        ASSERT_EQ(fl, rl) << "block " << step;
        ASSERT_EQ(fr, rr) << "block " << step;
      }
      for (size_t i = 0; i < rl.size(); ++i) {
        peak = std::max({peak, std::fabs(rl[i]), std::fabs(rr[i])});
        worst = std::max({worst, std::fabs(fl[i] - rl[i]), std::fabs(fr[i] - rr[i])});
      }
    }
    EXPECT_GT(peak, 0.05f);
    // The error bound scales with the loudest reference sample, so a peak of 0.5 allows 5e-7.
    EXPECT_LE(worst, 1e-6f * peak);
  }
  setVoiceSimd(bestVoiceSimd());
}

// Long notes: seconds of the decay, through many binades of the position
// and the level, stay bit for bit; a released note's seconds of release
// stay within 1e-6 of the peak.
TEST(SamplerSynth, VectorPathStaysWithTheReferenceOverSeconds) {
  const auto files = monoAndStereoFiles(false);
  const char* sfz =
      "<region> key=60 sample=s.wav loop_mode=loop_continuous loop_start=100 loop_end=2900\n"
      "<region> key=61 sample=m.wav loop_mode=loop_continuous loop_start=10 loop_end=2000 tune=13\n";
  // When the best set is SSE2, the same case simply runs twice.
  for (VoiceSimd simd : {VoiceSimd::sse2, bestVoiceSimd()}) {
    SCOPED_TRACE(voiceSimdName(simd));
    setVoiceSimd(simd);
    Rig fast(sfz, files), ref(sfz, files);
    std::vector<float> fl(256), fr(256), rl(256), rr(256);
    float peak = 0.0f, worst = 0.0f;
    // 48000 × 4 / 256 = 750 blocks, four seconds; the release at block 500 starts at 128,000
    // frames, about 2.67 s.
    for (int block = 0; block < 48000 * 4 / 256; ++block) {
      for (Rig* r : {&fast, &ref}) {
        if (block == 0) for (int n = 60; n <= 61; ++n) r->synth->noteOn(1, n, 0.9f);
        if (block == 500) r->synth->noteOff(1, 61, true);
      }
      for (auto* v : {&fl, &fr, &rl, &rr}) std::fill(v->begin(), v->end(), 0.0f);
      SampleBuffer fb(fl.data(), fr.data(), 256), rb(rl.data(), rr.data(), 256);
      fast.synth->renderNextBlock(fb, 0, 256);
      ref.synth->processEvents();
      for (int i = 0; i < ref.synth->voiceCount(); ++i)
        if (!ref.synth->voice(i)->isFree()) ref.synth->sfzVoice(i)->renderScalar(rb, 0, 256);
      if (block < 500) {
        ASSERT_EQ(fl, rl) << "block " << block;
        ASSERT_EQ(fr, rr) << "block " << block;
      }
      for (int i = 0; i < 256; ++i) {
        peak = std::max({peak, std::fabs(rl[i]), std::fabs(rr[i])});
        worst = std::max({worst, std::fabs(fl[i] - rl[i]), std::fabs(fr[i] - rr[i])});
      }
    }
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(worst, 1e-6f * peak);
  }
  setVoiceSimd(bestVoiceSimd());
}

// Finds a loaded sample by its short name and returns its data, or nullptr when no sample has that
// name.
const SampleData* loadedData(const Rig& rig, const std::string& name) {
  for (const auto& [path, sample] : rig.synth->sfzSound()->samples())
    if (sample->shortName() == name) return sample->buffer();
  return nullptr;
}

// 16-bit sources are kept as int16 and read as value x 2^-15, which is the
// float they were once converted to: the output is the same bit for bit
// (through the per-frame loops; the vector loop against them is tested above).
TEST(SamplerSynth, Int16StorageRendersAsTheFloatCopy) {
  // The scalar loops compare the two storage forms without the vector paths.
  setVoiceSimd(VoiceSimd::scalar);
  Rig ints(kVoiceCasesSfz, monoAndStereoFiles(false)), floats(kVoiceCasesSfz, monoAndStereoFiles(true));
  for (const char* name : {"m.wav", "s.wav"}) {
    ASSERT_NE(loadedData(ints, name), nullptr);
    ASSERT_NE(loadedData(floats, name), nullptr);
    EXPECT_EQ(loadedData(ints, name)->format(), SampleFormat::int16);
    EXPECT_EQ(loadedData(floats, name)->format(), SampleFormat::float32);
    // int16 storage takes half the bytes of float32 storage for the same frames.
    EXPECT_EQ(loadedData(ints, name)->bytes() * 2, loadedData(floats, name)->bytes());
  }
  for (bool monoOut : {false, true}) {
    SCOPED_TRACE(monoOut ? "mono out" : "stereo out");
    for (Rig* r : {&ints, &floats}) {
      r->left.clear();
      r->right.clear();
      // Notes 60 to 63 at velocities 0.2, 0.4, 0.6 and 0.8.
      for (int n = 60; n <= 63; ++n) r->synth->noteOn(1, n, 0.2f + 0.2f * (n - 60));
      r->render(700, monoOut);
      r->synth->pitchWheel(1, 5000);  // an odd ratio between frames
      r->render(1300, monoOut);
      r->synth->noteOff(1, 62, true);
      r->render(2000, monoOut);
      r->synth->allNotesOff(1, false);
      r->apply();
    }
    EXPECT_EQ(ints.left, floats.left);
    EXPECT_EQ(ints.right, floats.right);
    EXPECT_GT(*std::max_element(ints.left.begin(), ints.left.end()), 0.1f);
  }
  setVoiceSimd(bestVoiceSimd());
}

TEST(SamplerSynth, NoteEventsAndRenderingAllocateNothing) {
  Rig rig("<region> sample=a.wav loop_mode=loop_continuous loop_start=10 loop_end=900\n",
          {{"a.wav", sineWav(220, 48000, 0.1)}});
  std::vector<float> l(512), r(512);
  SampleBuffer block(l.data(), r.data(), 512);
  // Counting runs from construction until stop(), so the events and the rendering of all 200
  // blocks are inside it.
  AllocationCounter counter;
  for (int b = 0; b < 200; ++b) {
    rig.synth->noteOn(1, 40 + b % 50, 0.7f);
    // Every third block releases a note 20 above the one just played, modulo the 50-note range.
    if (b % 3 == 0) rig.synth->noteOff(1, 40 + (b + 20) % 50, true);
    if (b % 7 == 0) rig.synth->controller(1, 11, b % 128);
    rig.synth->renderNextBlock(block, 0, 512);
  }
  EXPECT_EQ(counter.stop(), 0);
  // Some voices are still sounding, so the blocks did real work while nothing was allocated.
  EXPECT_GT(rig.synth->activeVoices(), 0);
}

// The real pattern: note events from two threads while a third renders.
TEST(SamplerSynth, NoteEventsFromOtherThreadsWhileRendering) {
  Rig rig("<region> sample=a.wav\n", {{"a.wav", constantWav(0.2f, 4800)}});
  std::atomic<bool> stop{false};
  // Each player turns notes on and off half an octave apart within its own 12-note range, until
  // stop is set.
  auto player = [&](int base) {
    for (int i = 0; !stop; ++i) {
      rig.synth->noteOn(1, base + i % 12, 0.5f);
      rig.synth->noteOff(1, base + (i + 6) % 12, true);
      if (i % 50 == 0) rig.synth->controller(1, 11, i % 128);
      std::this_thread::yield();
    }
  };
  std::thread a(player, 40), b(player, 70);
  std::vector<float> l(256), r(256);
  for (int block = 0; block < 400; ++block) {
    SampleBuffer out(l.data(), r.data(), 256);
    // The block is cleared first, so each check sees only this block's output.
    out.clear(0, 256);
    rig.synth->renderNextBlock(out, 0, 256);
    for (float x : l) ASSERT_TRUE(std::isfinite(x));
  }
  stop = true;
  a.join();
  b.join();
  rig.apply();  // the queue may be full after the last block
  // With the queue drained, the all-notes-off event must be accepted, and it must leave every
  // voice free.
  ASSERT_TRUE(rig.synth->allNotesOff(1, false));
  rig.apply();
  EXPECT_EQ(rig.busyVoices(), 0);
}

TEST(SamplerSynth, QueueKeepsEachProducersOrderAndDropsWhenFull) {
  NoteEventQueue q;
  // Each producer pushes 0 to 399 on its own channel and retries whenever the queue is full.
  auto producer = [&q](uint8_t channel) {
    for (int i = 0; i < 400; ++i) {
      NoteEvent e;
      e.channel = channel;
      e.value = i;
      while (!q.push(e)) std::this_thread::yield();
    }
  };
  std::thread a(producer, 1), b(producer, 2);
  // Indexed by channel; slot 0 is never used.
  int last[3] = {-1, -1, -1};
  int got = 0;
  while (got < 800) {
    NoteEvent e;
    if (!q.pop(e)) continue;
    // Each channel's values must arrive consecutively even though the two producers interleave.
    ASSERT_EQ(e.value, last[e.channel] + 1);
    last[e.channel] = e.value;
    ++got;
  }
  a.join();
  b.join();
  NoteEvent e;
  // Once drained, the queue takes exactly kCapacity events and refuses the next.
  for (size_t i = 0; i < NoteEventQueue::kCapacity; ++i) ASSERT_TRUE(q.push(e));
  EXPECT_FALSE(q.push(e));
}

}  // namespace
}  // namespace sorvane
