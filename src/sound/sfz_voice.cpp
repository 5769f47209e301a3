/*
 * Plays one region of a sample as a single voice. startNote derives the pitch ratio, gain, pan,
 * start and end, and loop bounds from the region. renderNextBlock then reads the sample with
 * linear interpolation and adds it into the output under the amplitude envelope. Each block is
 * split: while gains are settled and a run stays clear of the end, loop end and envelope segment,
 * a tight loop renders it (a SIMD routine for int16); otherwise renderFrame renders one frame with
 * every check. renderScalar uses renderFrame alone.
 */
#include "sound/sfz_voice.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "sound/sample_data.h"
#include "sound/sfz_sound.h"
#include "sound/sfz_voice_simd.h"

namespace sorvane {

namespace {

// A stored sample as the float the reader would once have stored: int16 x
// 2^-15 is exact, so both storage forms give the same output.
inline float sampleValue(float x) noexcept { return x; }
inline float sampleValue(int16_t x) noexcept { return static_cast<float>(x) * SampleData::kInt16Scale; }

// The fast path reads the stored value as it is and puts the scale into the
// gain instead: scaling by a power of two is exact, so the products are the
// same bits, and the inner loop saves a multiply per channel.
inline float rawValue(float x) noexcept { return x; }
inline float rawValue(int16_t x) noexcept { return static_cast<float>(x); }
template <typename T>
constexpr float kRawScale = 1.0f;
template <>
constexpr float kRawScale<int16_t> = SampleData::kInt16Scale;

}  // namespace

// The amplitude envelope uses exponential decay.
SFZVoice::SFZVoice() { ampeg_.setExponentialDecay(true); }

// A null region_ makes playingData return null, so render calls do nothing until the next
// startNote.
void SFZVoice::freeVoice() {
  region_ = nullptr;
  currentNote = -1;
  currentSound = nullptr;
}

void SFZVoice::startNote(int note, float v, SynthesizerSound* soundIn, int wheel) {
  velocity_ = static_cast<int32_t>(v * 127.0);
  auto* sound = dynamic_cast<SFZSound*>(soundIn);
  // A region set beforehand through setRegion is kept; the lookup only fills an empty one.
  if (!region_ && sound) region_ = sound->getRegionFor(note, velocity_, TriggerKind::attack);
  const InstrumentSample* sample = region_ ? region_->sample : nullptr;
  // Any missing piece, or a negative end, frees the voice at once, so it never sounds.
  if (!region_ || !sample || !sample->buffer() || !sample->buffer()->allocated() ||
      region_->negativeEnd) {
    freeVoice();
    return;
  }
  midiNote_ = note;
  curPitchWheel_ = wheel;
  calcPitchRatio();

  // Velocity 0 (velocity 1 truncated) is -inf dB; times an amp_veltrack of 0
  // that would be NaN, so a region that ignores velocity skips the term.
  double veltrackDb = -20.0 * std::log10(16129.0 / (static_cast<double>(velocity_) * velocity_));
  double db = region_->volume - 1.0;
  if (region_->ampVeltrack != 0.0f) db += (region_->ampVeltrack / 100.0) * veltrackDb;
  double linear = std::pow(10.0, db / 20.0);
  // A NaN gain becomes silence, and the gain is capped at unity.
  float gain = std::isnan(linear) ? 0.0f : static_cast<float>(std::min(linear, 1.0));
  // Maps pan -100..100 onto 0..1, with out-of-range values centred. sqrt gives constant power: p =
  // 0.5 puts about 0.707 on each side.
  float p = (region_->pan + 100.0f) / 200.0f;
  if (p < 0.0f || p > 1.0f) p = 0.5f;
  // Current gain starts equal to target gain, so a new note has no glide.
  targetGainLeft = currentGainLeft = gain * std::sqrt(1.0f - p);
  targetGainRight = currentGainRight = gain * std::sqrt(p);

  ampeg_.startNote(v, static_cast<float>(sampleRate), &region_->ampegVeltrack);

  sourceSamplePosition_ = region_->offset;
  sampleEnd_ = static_cast<uint32_t>(std::max(sample->length(), 0));
  // end is an inclusive index: end 999 gives sampleEnd_ 1000. It applies only when it is shorter
  // than the sample.
  if (region_->end != 0 && region_->end < sampleEnd_) sampleEnd_ = region_->end + 1;

  loopStart_ = loopEnd_ = 0;
  LoopMode mode = region_->loopMode;
  // sampleLoop loops only when the sample carries loop points. Region loop points win when they
  // form a valid range; otherwise the sample's own points are used.
  bool looping = (mode == LoopMode::sampleLoop && sample->loopStart() < sample->loopEnd()) ||
                 mode == LoopMode::loopContinuous || mode == LoopMode::loopSustain;
  if (looping) {
    if (region_->loopStart < region_->loopEnd) {
      loopStart_ = region_->loopStart;
      loopEnd_ = region_->loopEnd;
    } else {
      loopStart_ = sample->loopStart();
      loopEnd_ = sample->loopEnd();
    }
  }
  numLoops_ = 0;
}

void SFZVoice::stopNote(bool allowTailOff) {
  // Without tail-off, or without a region, the voice is freed immediately.
  if (!allowTailOff || !region_) {
    freeVoice();
    return;
  }
  // A one-shot ignores note-off and plays to its end.
  if (region_->loopMode != LoopMode::oneShot) ampeg_.noteOff();
  // Making loopEnd_ equal to loopStart_ turns off every loop test, so the sample plays on past the
  // loop to its end.
  if (region_->loopMode == LoopMode::loopSustain) loopEnd_ = loopStart_;
}

void SFZVoice::stopNoteForGroup() {
  if (!region_) return;
  if (region_->offMode == 0) ampeg_.fastRelease();
  else ampeg_.noteOff();
}

void SFZVoice::stopNoteQuick() {
  if (region_) ampeg_.fastRelease();
}

void SFZVoice::pitchWheelMoved(int value) {
  if (!region_) return;
  curPitchWheel_ = value;
  calcPitchRatio();
}

void SFZVoice::calcPitchRatio() {
  const SoundRegion& r = *region_;
  double center = r.pitchKeycenter;
  // Example: note 72 with keycenter 60 and keytrack 100 gives f = 72, a ratio of 2 at equal rates;
  // keytrack 50 gives f = 66, a ratio of about 1.414.
  double f = (midiNote_ + r.transpose + r.tune / 100.0 - center) * (r.pitchKeytrack / 100.0) + center;
  if (curPitchWheel_ != 8192) {
    // 8192 is the wheel centre, and b spans -1..1. Wheel 0 gives b = -1, so f -= -200 * -1 / 100,
    // lowering the pitch by 2 semitones.
    double b = curPitchWheel_ * 2.0 / 16383.0 - 1.0;
    if (b > 0) f += r.bendUp * b / 100.0;
    else f -= r.bendDown * b / 100.0;
  }
  double rate = r.sample ? r.sample->sampleRate() : sampleRate;
  // A 44100 Hz sample played at 48000 Hz multiplies the ratio by 0.91875.
  pitchRatio_ = std::pow(2.0, (f - center) / 12.0) * rate / sampleRate;
}

// One output frame, written out as the reference algorithm. False when the
// voice has freed itself.
template <typename T>
bool SFZVoice::renderFrame(const T* inL, const T* inR, float* outL, float* outR, int i, uint32_t frames) noexcept {
  // Gains glide by 0.0001 per frame until they come within 0.01 of the target.
  if (targetGainLeft - currentGainLeft > 0.01f) currentGainLeft += 0.0001f;
  if (targetGainRight - currentGainRight > 0.01f) currentGainRight += 0.0001f;
  if (targetGainLeft - currentGainLeft < -0.01f) currentGainLeft -= 0.0001f;
  if (targetGainRight - currentGainRight < -0.01f) currentGainRight -= 0.0001f;

  // Compared as a double first so that a huge position cannot overflow the cast.
  if (!(sourceSamplePosition_ >= 0.0) || sourceSamplePosition_ >= frames) {
    freeVoice();
    return false;
  }
  auto pos = static_cast<uint32_t>(sourceSamplePosition_);
  uint32_t next = pos + 1;
  // When the interpolation partner passes the loop end, the loop start is read instead, so the
  // loop seam blends into it.
  if (loopStart_ < loopEnd_ && next > loopEnd_) next = loopStart_;
  float a = static_cast<float>(sourceSamplePosition_ - pos);
  // With a = 0.25, the result is 0.25 of the next frame plus 0.75 of this one.
  float l = a * sampleValue(inL[next]) + (1.0f - a) * sampleValue(inL[pos]);
  float r = inR ? (1.0f - a) * sampleValue(inR[pos]) + a * sampleValue(inR[next]) : l;
  float e = ampeg_.level;
  if (outR) {
    outL[i] += l * currentGainLeft * e;
    outR[i] += r * currentGainRight * e;
  } else {
    // Mono output averages the two weighted channels.
    outL[i] += (l * currentGainLeft * e + r * currentGainRight * e) * 0.5f;
  }
  sourceSamplePosition_ += pitchRatio_;
  // The wrap sets the position exactly to loopStart_, dropping the fractional overshoot.
  if (loopStart_ < loopEnd_ && sourceSamplePosition_ > loopEnd_) {
    sourceSamplePosition_ = loopStart_;
    ++numLoops_;
  }
  ampeg_.advance();
  // The voice frees itself when either the end is reached or the envelope is done.
  if (sourceSamplePosition_ >= sampleEnd_ || ampeg_.done()) {
    freeVoice();
    return false;
  }
  return true;
}

const SampleData* SFZVoice::playingData() const noexcept {
  if (!region_ || !region_->sample) return nullptr;
  const SampleData* in = region_->sample->buffer();
  return in && in->allocated() ? in : nullptr;
}

void SFZVoice::renderScalar(SampleBuffer& out, int start, int count) noexcept {
  const SampleData* in = playingData();
  if (!in) return;
  if (in->format() == SampleFormat::int16) renderScalarAs<int16_t>(*in, out, start, count);
  else renderScalarAs<float>(*in, out, start, count);
}

template <typename T>
void SFZVoice::renderScalarAs(const SampleData& in, SampleBuffer& out, int start, int count) noexcept {
  float* outL = out.channel(0);
  float* outR = out.channels() >= 2 ? out.channel(1) : nullptr;
  if (!outL) return;
  for (int i = start; i < start + count; ++i) {
    // Rendering stops at the first frame that frees the voice.
    if (!renderFrame(in.channel<T>(0), in.channel<T>(1), outL, outR, i, in.frames())) return;
  }
}

namespace {

// The unchecked inner loop: the same arithmetic as renderFrame, for a run
// in which no gain glide, loop wrap, end or envelope segment change occurs.
// The gains gl and gr include kRawScale<T>.
template <typename T, bool kStereoIn, bool kStereoOut, bool kExp>
void renderRun(const T* inL, const T* inR, float* outL, float* outR, int n,
               double& position, double ratio, float& level, float slope, float gl,
               float gr) noexcept {
  double sp = position;
  float e = level;
  for (int i = 0; i < n; ++i) {
    auto pos = static_cast<uint32_t>(sp);
    float a = static_cast<float>(sp - pos);
    // pos + 1 is read without a loop wrap; the run length computed by the caller keeps pos + 1
    // below the loop end and the data end.
    float l = a * rawValue(inL[pos + 1]) + (1.0f - a) * rawValue(inL[pos]);
    float r = kStereoIn ? (1.0f - a) * rawValue(inR[pos]) + a * rawValue(inR[pos + 1]) : l;
    if (kStereoOut) {
      outL[i] += l * gl * e;
      outR[i] += r * gr * e;
    } else {
      outL[i] += (l * gl * e + r * gr * e) * 0.5f;
    }
    sp += ratio;
    // An exponential segment multiplies the level by slope each frame; a linear one adds slope.
    e = kExp ? e * slope : e + slope;
  }
  position = sp;
  level = e;
}

template <typename T, bool kStereoIn, bool kStereoOut>
void dispatchRun(bool exp, const T* inL, const T* inR, float* outL, float* outR, int n,
                 double& position, double ratio, float& level, float slope, float gl,
                 float gr) noexcept {
  if (exp) {
    renderRun<T, kStereoIn, kStereoOut, true>(inL, inR, outL, outR, n, position, ratio, level, slope, gl, gr);
  } else {
    renderRun<T, kStereoIn, kStereoOut, false>(inL, inR, outL, outR, n, position, ratio, level, slope, gl, gr);
  }
}

}  // namespace

void SFZVoice::renderNextBlock(SampleBuffer& out, int start, int count) noexcept {
  const SampleData* in = playingData();
  if (!in) return;
  if (in->format() == SampleFormat::int16) renderBlockAs<int16_t>(*in, out, start, count);
  else renderBlockAs<float>(*in, out, start, count);
}

template <typename T>
void SFZVoice::renderBlockAs(const SampleData& in, SampleBuffer& out, int start, int count) noexcept {
  float* outL = out.channel(0);
  float* outR = out.channels() >= 2 ? out.channel(1) : nullptr;
  if (!outL) return;
  const T* inL = in.channel<T>(0);
  const T* inR = in.channel<T>(1);
  const uint32_t frames = in.frames();
  int i = start;
  const int stop = start + count;
  while (i < stop) {
    int run = 0;
    bool settled = std::fabs(targetGainLeft - currentGainLeft) <= 0.01f &&
                   std::fabs(targetGainRight - currentGainRight) <= 0.01f;
    // A fast run needs settled gains, a forward-moving pitch and a non-negative position.
    if (settled && pitchRatio_ > 0.0 && sourceSamplePosition_ >= 0.0) {
      // Frames that stay clear of the end, the loop end and the next envelope
      // segment; two frames of margin cover the rounding of the position sum.
      double limit = std::min<double>(sampleEnd_, frames);
      if (loops()) limit = std::min<double>(limit, loopEnd_);
      // Example: limit 1000, position 900.5 and ratio 2 give 99.5 / 2 - 2 = 47.75, so at most 47
      // frames if the block and envelope allow.
      double room = (limit - sourceSamplePosition_) / pitchRatio_ - 2.0;
      double cap = std::min<double>({room, static_cast<double>(stop - i),
                                     static_cast<double>(ampeg_.samplesLeft)});
      // Runs shorter than 8 frames are left to renderFrame.
      if (cap >= 8.0) run = static_cast<int>(cap);
    }
    if (run > 0) {
      float* oR = outR ? outR + i : nullptr;
      const bool exp = ampeg_.exponential;
      const float gl = currentGainLeft * kRawScale<T>;
      const float gr = currentGainRight * kRawScale<T>;
      double& sp = sourceSamplePosition_;
      // int16 data goes to the SIMD routine chosen by currentVoiceSimd; the new position and level
      // are copied back afterward.
      if constexpr (std::is_same_v<T, int16_t>) {
        VoiceRun v;
        v.inL = inL;
        v.inR = inR;
        v.outL = outL + i;
        v.outR = oR;
        v.frames = run;
        v.position = sp;
        v.ratio = pitchRatio_;
        v.level = ampeg_.level;
        v.slope = ampeg_.slope;
        v.exponential = exp;
        v.gainLeft = gl;
        v.gainRight = gr;
        renderInt16Run(v, currentVoiceSimd());
        sp = v.position;
        ampeg_.level = v.level;
      } else if (inR && outR) {
        dispatchRun<T, true, true>(exp, inL, inR, outL + i, oR, run, sp, pitchRatio_, ampeg_.level, ampeg_.slope, gl, gr);
      } else if (inR) {
        dispatchRun<T, true, false>(exp, inL, inR, outL + i, oR, run, sp, pitchRatio_, ampeg_.level, ampeg_.slope, gl, gr);
      } else if (outR) {
        dispatchRun<T, false, true>(exp, inL, inR, outL + i, oR, run, sp, pitchRatio_, ampeg_.level, ampeg_.slope, gl, gr);
      } else {
        dispatchRun<T, false, false>(exp, inL, inR, outL + i, oR, run, sp, pitchRatio_, ampeg_.level, ampeg_.slope, gl, gr);
      }
      // cap kept run within samplesLeft, so the envelope counter stays non-negative and no segment
      // change falls inside the run.
      ampeg_.samplesLeft -= run;
      i += run;
      continue;
    }
    // Otherwise one checked frame is rendered; rendering ends here once the voice has freed
    // itself.
    if (!renderFrame(inL, inR, outL, outR, i, frames)) return;
    ++i;
  }
}

}  // namespace sorvane
