/*
 * Tests AmpEnvelope's segment sequence at 48 kHz by reading its public fields (segment, level,
 * samplesLeft, slope, exponential) directly. started() builds an envelope with exponential decay
 * switched on and starts a note at a velocity, optionally with velocity-tracked times. runSegment
 * then steps advance() until the segment changes and returns how many samples that took. Each test
 * pins exact sample counts, levels and slopes, so a change in rounding or in when a segment
 * switches shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sound/amp_envelope.h"

namespace sorvane {
namespace {

using Seg = AmpEnvelope::Segment;

AmpEnvelope started(float v, const EnvelopeTimes* tracking, float rate = 48000.0f) {
  AmpEnvelope e;
  e.setExponentialDecay(true);
  e.startNote(v, rate, tracking);
  return e;
}

// Advances until the segment changes; returns how many samples it lasted.
int64_t runSegment(AmpEnvelope& e) {
  // This loops forever if the segment never changes, so callers only use it on segments that end.
  Seg s = e.segment;
  int64_t n = 0;
  while (e.segment == s) {
    e.advance();
    ++n;
  }
  return n;
}

TEST(Envelope, DefaultNoteDecaysFor100SecondsThenReleasesOneSecond) {
  AmpEnvelope e = started(0.98f, nullptr);
  EXPECT_EQ(e.segment, Seg::decay);
  EXPECT_EQ(e.level, 1.0f);
  // 100 s at 48,000 Hz is 4,800,000 samples.
  EXPECT_EQ(e.samplesLeft, 4800000);
  EXPECT_TRUE(e.exponential);
  // The slope is a per-sample factor exp(-9.226/N). The test repeats the same float and double
  // rounding so the comparison can be exact, and after N samples the level is about exp(-9.226),
  // roughly 0.0000985.
  EXPECT_EQ(e.slope, static_cast<float>(std::exp(static_cast<double>(static_cast<float>(-9.226 / 4800000)))));
  // One more than samplesLeft, because the segment switches on the advance after the count reaches
  // zero.
  EXPECT_EQ(runSegment(e), 4800001);
  EXPECT_EQ(e.segment, Seg::release);
  EXPECT_NEAR(e.level, 0.0000985, 0.0000985 * 0.2);
  EXPECT_EQ(e.samplesLeft, 48000);
  EXPECT_EQ(runSegment(e), 48001);
  EXPECT_TRUE(e.done());
}

TEST(Envelope, VelocityTrackedAttackRisesLinearly) {
  EnvelopeTimes t;
  t.attack = 1.0f;
  AmpEnvelope e = started(0.5f, &t);
  EXPECT_EQ(e.segment, Seg::attack);
  EXPECT_FALSE(e.exponential);
  EXPECT_EQ(e.level, 0.0f);
  // An attack of 1.0 tracked by velocity 0.5 gives 0.5 s, which is 24,000 samples, rising linearly
  // by 1/24000 per sample.
  EXPECT_EQ(e.samplesLeft, 24000);
  EXPECT_FLOAT_EQ(e.slope, 1.0f / 24000.0f);
  for (int i = 0; i < 12000; ++i) e.advance();
  EXPECT_NEAR(e.level, 0.5f, 1e-3);
  EXPECT_EQ(runSegment(e), 12001);
  EXPECT_EQ(e.segment, Seg::decay);  // hold of 0 is skipped
  EXPECT_EQ(e.level, 1.0f);
}

TEST(Envelope, VelocityTrackedSustainStopsTheDecay) {
  EnvelopeTimes t;
  t.sustain = 50.0f;
  AmpEnvelope e = started(0.98f, &t);
  // A sustain of 50 tracked by velocity 0.98 gives 49. The decay then lasts the number of samples
  // needed for exp(x*n) to fall to 0.49, that is log(0.49)/x truncated.
  EXPECT_FLOAT_EQ(e.times.sustain, 49.0f);
  float x = static_cast<float>(-9.226 / 4800000);
  EXPECT_EQ(e.samplesLeft, static_cast<int32_t>(std::log(0.49f) / x));
  runSegment(e);
  EXPECT_EQ(e.segment, Seg::sustain);
  EXPECT_FLOAT_EQ(e.level, 0.49f);
  for (int i = 0; i < 100000; ++i) e.advance();
  EXPECT_FLOAT_EQ(e.level, 0.49f);
  e.noteOff();
  EXPECT_EQ(e.segment, Seg::release);
  EXPECT_EQ(e.samplesLeft, 48000);
}

TEST(Envelope, NoteOffDuringDelayReleasesFromSilence) {
  EnvelopeTimes t;
  t.delay = 1.0f;
  AmpEnvelope e = started(0.5f, &t);
  EXPECT_EQ(e.segment, Seg::delay);
  EXPECT_EQ(e.samplesLeft, 24000);
  e.advance();
  e.noteOff();
  EXPECT_EQ(e.segment, Seg::release);
  EXPECT_EQ(e.level, 0.0f);
  EXPECT_EQ(e.times.release, 1.0f);
}

TEST(Envelope, FastReleaseLasts10Ms) {
  EnvelopeTimes t;
  t.sustain = 100.0f;
  // A negative decay skips the decay segment and starts at the sustain level: 100% at velocity 0.8
  // gives 0.8.
  t.decay = -200.0f;  // no decay: straight to the sustain level
  AmpEnvelope e = started(0.8f, &t);
  ASSERT_EQ(e.segment, Seg::sustain);
  ASSERT_FLOAT_EQ(e.level, 0.8f);
  e.fastRelease();
  EXPECT_EQ(e.samplesLeft, 480);
  EXPECT_FALSE(e.exponential);
  // A fast release lasts 10 ms, 480 samples at 48 kHz, and falls linearly by level/480 each
  // sample.
  EXPECT_FLOAT_EQ(e.slope, -0.8f / 480.0f);
  for (int i = 0; i < 480; ++i) e.advance();
  EXPECT_EQ(e.segment, Seg::release);
  EXPECT_NEAR(e.level, 0.0f, 1e-5);  // the level of the last sample it sounds
  e.advance();
  EXPECT_TRUE(e.done());
}

TEST(Envelope, ShortPositiveTimeLastsOneSample) {
  EnvelopeTimes t;
  // 0.00001 s times 48,000 is 0.48 samples, yet a positive time still lasts one sample.
  t.hold = 0.00001f;  // truncates to 0 samples at 48 kHz
  AmpEnvelope e = started(1.0f, &t);
  EXPECT_EQ(e.segment, Seg::hold);
  EXPECT_EQ(runSegment(e), 1);
  EXPECT_EQ(e.segment, Seg::decay);
}

TEST(Envelope, AbsurdTrackedTimesStayInRange) {
  EnvelopeTimes t;
  t.hold = 1e30f;
  t.sustain = 1e-30f;
  AmpEnvelope e = started(1.0f, &t);
  EXPECT_EQ(e.segment, Seg::hold);
  // A hold of 1e30 seconds clamps to the largest int32 sample count.
  EXPECT_EQ(e.samplesLeft, 2147483647);
}

}  // namespace
}  // namespace sorvane
