#include "sound/sfz_voice_simd.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SORVANE_X86 1
#endif

namespace sorvane {

namespace {

// The helpers below go inline into each vector loop, so that the AVX2 loop
// runs no SSE-encoded code between its groups: a call into code compiled
// without AVX costs a state change each way, and at one or two calls per
// run of frames that was a third of a dense render's synthesizer time.
#define SORVANE_VOICE_INLINE inline __attribute__((always_inline))

// The two stored frames at `p` and `p + 1` as one 32-bit load (little
// endian: the low half is the frame at p).
inline int32_t pairAt(const int16_t* in, int32_t p) noexcept {
  int32_t v;
  std::memcpy(&v, in + p, sizeof v);
  return v;
}

// What a group reads besides its lanes, copied out of the VoiceRun into a
// local: the output stores could alias the run's fields, which would make
// every group reload them.
struct GroupIo {
  const int16_t* inL;
  const int16_t* inR;
  float* outL;
  float* outR;
  float gainLeft, gainRight;
};

inline GroupIo groupIo(const VoiceRun& r) noexcept {
  return GroupIo{r.inL, r.inR, r.outL, r.outR, r.gainLeft, r.gainRight};
}

// The reference arithmetic, one frame at a time, for frames [from, to):
// groups the vector loop cannot take exactly, tails shorter than a vector,
// and the whole run for VoiceSimd::scalar.
template <bool kStereoIn, bool kStereoOut, bool kExp>
SORVANE_VOICE_INLINE void scalarFrames(VoiceRun& r, int from, int to) noexcept {
  double sp = r.position;
  float e = r.level;
  for (int i = from; i < to; ++i) {
    auto pos = static_cast<uint32_t>(sp);
    float a = static_cast<float>(sp - pos);
    float l = a * static_cast<float>(r.inL[pos + 1]) + (1.0f - a) * static_cast<float>(r.inL[pos]);
    float rr = kStereoIn ? (1.0f - a) * static_cast<float>(r.inR[pos]) + a * static_cast<float>(r.inR[pos + 1]) : l;
    if (kStereoOut) {
      r.outL[i] += l * r.gainLeft * e;
      r.outR[i] += rr * r.gainRight * e;
    } else {
      r.outL[i] += (l * r.gainLeft * e + rr * r.gainRight * e) * 0.5f;
    }
    sp += r.ratio;
    e = kExp ? e * r.slope : e + r.slope;
  }
  r.position = sp;
  r.level = e;
}

// Adding a constant c to x frame by frame rounds each sum to the spacing u
// of the binade x is in. While the sums stay in that binade, that is the
// same as adding c rounded to a multiple of u once, which k x (rounded c)
// then gives exactly for any lane k. This is what lets the vector loop form
// the read positions and a linear envelope per lane and still match the
// frame-by-frame sums bit for bit. A tie (c exactly half-way between two
// multiples of u) rounds by the parity of x and is left to the scalar loop.
struct Stride {
  double step = 0.0;  // c rounded to the binade's spacing
  double room = 0.0;  // how far the sums may go before leaving the binade
  bool exact = false;
};

// The binade of a positive normal x: its lower edge and its spacing u, read
// from the bits (the planning runs once per run of frames and should cost
// little next to them). False for values without a usable spacing.
SORVANE_VOICE_INLINE bool binadeOf(double x, double* low, double* u) noexcept {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  const uint64_t e = (b >> 52) & 0x7FF;
  if ((b >> 63) != 0 || e <= 52 || e == 0x7FF) return false;
  const uint64_t lb = e << 52, ub = (e - 52) << 52;
  std::memcpy(low, &lb, sizeof lb);
  std::memcpy(u, &ub, sizeof ub);
  return true;
}

SORVANE_VOICE_INLINE bool binadeOf(float x, double* low, double* u) noexcept {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  const uint32_t e = (b >> 23) & 0xFF;
  if ((b >> 31) != 0 || e <= 23 || e == 0xFF) return false;
  // As doubles: both are powers of two, exact in either form.
  const uint32_t lb = e << 23;
  float lowF;
  std::memcpy(&lowF, &lb, sizeof lowF);
  *low = lowF;
  *u = *low / 8388608.0;  // 2^-23 of it
  return true;
}

// Nearest integer, ties to even, for |q| < 2^51 (the magic-number add:
// no library call on the SSE2 baseline).
SORVANE_VOICE_INLINE double roundEven(double q) noexcept {
  constexpr double kMagic = 6755399441055744.0;  // 1.5 x 2^52
  return q >= 0 ? (q + kMagic) - kMagic : -((-q + kMagic) - kMagic);
}

// floor(x) - 1 for the group counts, as a double, capped far above a block.
SORVANE_VOICE_INLINE double countBelow(double x) noexcept {
  if (!(x < 1e9)) return 1e9;
  if (!(x >= 0.0)) return -1.0;
  return static_cast<double>(static_cast<int64_t>(x)) - 1.0;
}

template <typename T>
SORVANE_VOICE_INLINE Stride strideIn(T x, T c) noexcept {
  Stride s;
  double low, u;
  if (!binadeOf(x, &low, &u)) return s;
  const double q = static_cast<double>(c) / u;
  if (!(std::fabs(q) < 2251799813685248.0)) return s;  // 2^51
  const double n = roundEven(q);
  if (std::fabs(q - n) == 0.5) return s;
  s.step = n * u;
  s.room = s.step > 0 ? 2.0 * low - x : s.step < 0 ? x - low : HUGE_VAL;
  s.exact = true;
  return s;
}

// How many groups of `width` frames the vector loop may take from here with
// exact positions (and an exact linear envelope); 0: one group goes to the
// scalar loop. The last sum may not reach the binade's edge, hence - 1.
struct Plan {
  int groups = 0;
  double posStep = 0.0;
  float levelStep = 0.0f;
  // An exponential segment too steep for a constant step (a release: the
  // rounded step changes every few frames): the level is level x slope^k
  // per lane, carried in double, within float rounding of the reference.
  bool powers = false;
};

// The exponential envelope multiplies by s: e x s = e + e x (s - 1), so
// within e's binade the rounded product is e plus e x (s - 1) rounded to the
// binade's spacing u. That rounded step changes only when e x (s - 1) / u
// crosses a half-integer, which for a decay takes thousands of frames; until
// then the product chain is the same as adding one constant. Returns how
// many frames from e it stays so (0: none), and the step. `steep` tells a
// segment whose step changes within about a hundred frames anyway (a
// release), which waiting for the next constant stretch would not help.
SORVANE_VOICE_INLINE double expStride(float e, float s, double* step, bool* steep) noexcept {
  // The step is about 2^23 x (s - 1) spacings and moves by about 2^23 x
  // (s - 1)^2 of one per frame.
  const double cs = static_cast<double>(s) - 1.0;
  *steep = cs * cs * 8388608.0 > 1.0 / 128.0;
  double low, u;
  if (!binadeOf(e, &low, &u) || !(s >= 0.5f && s <= 2.0f)) return 0.0;
  const double c = static_cast<double>(s) - 1.0;  // exact: s has 24 bits, near 1
  const double q0 = static_cast<double>(e) * c / u;  // exact: 24 x 24 bits
  const double n = roundEven(q0);
  if (!(std::fabs(q0 - n) < 0.5)) return 0.0;
  *step = n * u;
  double frames = HUGE_VAL;
  if (*step > 0) frames = (2.0 * low - e) / *step;
  else if (*step < 0) frames = (e - low) / -*step;
  // q moves by n x c per frame and must stay within 0.5 of n.
  const double dq = n * c;
  if (dq > 0) frames = std::min(frames, (n + 0.5 - q0) / dq);
  else if (dq < 0) frames = std::min(frames, (q0 - (n - 0.5)) / -dq);
  return countBelow(frames);
}

template <bool kExp>
SORVANE_VOICE_INLINE Plan planGroups(const VoiceRun& r, int width, int groupsLeft) noexcept {
  Plan p;
  const Stride pos = strideIn(r.position, r.ratio);
  if (!pos.exact || !(pos.step > 0.0)) return p;
  double n = countBelow(pos.room / (width * pos.step));
  double levelStep = 0.0;
  if (kExp) {
    bool steep = false;
    const double groups = countBelow(expStride(r.level, r.slope, &levelStep, &steep) / width);
    if (groups >= 1.0) n = std::min(n, groups);
    else if (steep) p.powers = true;
    else return p;
  } else {
    const Stride env = strideIn(r.level, r.slope);
    if (!env.exact) return p;
    levelStep = env.step;
    if (env.step != 0.0) n = std::min(n, countBelow(env.room / (width * std::fabs(env.step))));
  }
  if (!(n >= 1.0)) return p;
  p.groups = static_cast<int>(std::min<double>(n, groupsLeft));
  p.posStep = pos.step;
  p.levelStep = static_cast<float>(levelStep);
  return p;
}

#ifdef SORVANE_X86

// One group of four frames with SSE2: lane positions p01, p23 and levels ev,
// output from frame `at`.
template <bool kStereoIn, bool kStereoOut>
inline __attribute__((always_inline)) void sse2Group(const GroupIo& r, __m128d p01, __m128d p23, __m128 ev,
                                                      int at) noexcept {
  const __m128i i01 = _mm_cvttpd_epi32(p01);
  const __m128i i23 = _mm_cvttpd_epi32(p23);
  const __m128 a = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(p01, _mm_cvtepi32_pd(i01))),
                                 _mm_cvtpd_ps(_mm_sub_pd(p23, _mm_cvtepi32_pd(i23))));
  const int32_t k0 = _mm_cvtsi128_si32(i01), k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(i01, 1));
  const int32_t k2 = _mm_cvtsi128_si32(i23), k3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(i23, 1));
  const __m128 b = _mm_sub_ps(_mm_set1_ps(1.0f), a);
  const __m128i vl = _mm_setr_epi32(pairAt(r.inL, k0), pairAt(r.inL, k1), pairAt(r.inL, k2), pairAt(r.inL, k3));
  const __m128 l0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(vl, 16), 16));
  const __m128 l1 = _mm_cvtepi32_ps(_mm_srai_epi32(vl, 16));
  const __m128 l = _mm_add_ps(_mm_mul_ps(a, l1), _mm_mul_ps(b, l0));
  __m128 rr = l;
  if (kStereoIn) {
    const __m128i vr = _mm_setr_epi32(pairAt(r.inR, k0), pairAt(r.inR, k1), pairAt(r.inR, k2), pairAt(r.inR, k3));
    const __m128 r0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(vr, 16), 16));
    const __m128 r1 = _mm_cvtepi32_ps(_mm_srai_epi32(vr, 16));
    rr = _mm_add_ps(_mm_mul_ps(b, r0), _mm_mul_ps(a, r1));
  }
  float* oL = r.outL + at;
  const __m128 wl = _mm_mul_ps(_mm_mul_ps(l, _mm_set1_ps(r.gainLeft)), ev);
  const __m128 wr = _mm_mul_ps(_mm_mul_ps(rr, _mm_set1_ps(r.gainRight)), ev);
  if (kStereoOut) {
    float* oR = r.outR + at;
    _mm_storeu_ps(oL, _mm_add_ps(_mm_loadu_ps(oL), wl));
    _mm_storeu_ps(oR, _mm_add_ps(_mm_loadu_ps(oR), wr));
  } else {
    _mm_storeu_ps(oL, _mm_add_ps(_mm_loadu_ps(oL), _mm_mul_ps(_mm_add_ps(wl, wr), _mm_set1_ps(0.5f))));
  }
}

// The positions and levels of the next `width` frames summed frame by frame
// as the reference sums them, for a group the planned strides cannot take
// exactly (a binade edge, a rounding change): the vector body still renders
// it, bit for bit.
template <bool kExp>
SORVANE_VOICE_INLINE void sequentialLanes(VoiceRun& r, int width, double* pos, float* level) noexcept {
  double sp = r.position;
  float e = r.level;
  for (int k = 0; k < width; ++k) {
    pos[k] = sp;
    level[k] = e;
    sp += r.ratio;
    e = kExp ? e * r.slope : e + r.slope;
  }
  r.position = sp;
  r.level = e;
}

// Four frames per step with SSE2 (every x86-64 processor has it).
template <bool kStereoIn, bool kStereoOut, bool kExp>
void sse2Frames(VoiceRun& r) noexcept {
  const GroupIo io = groupIo(r);
  const __m128 kIdx = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  const float s = r.slope;
  const double s2 = static_cast<double>(s) * s, s4 = s2 * s2;
  const __m128 powLane = _mm_setr_ps(1.0f, s, static_cast<float>(s2), static_cast<float>(s2 * s));
  int done = 0;
  while (r.frames - done >= 4) {
    const Plan plan = planGroups<kExp>(r, 4, (r.frames - done) / 4);
    if (plan.groups == 0) {
      double pos[4];
      float level[4];
      sequentialLanes<kExp>(r, 4, pos, level);
      sse2Group<kStereoIn, kStereoOut>(io, _mm_loadu_pd(pos), _mm_loadu_pd(pos + 2), _mm_loadu_ps(level), done);
      done += 4;
      continue;
    }
    const double ps = plan.posStep;
    const __m128d off01 = _mm_setr_pd(0.0, ps);
    const __m128d off23 = _mm_setr_pd(2.0 * ps, 3.0 * ps);
    const __m128 linLane = _mm_mul_ps(kIdx, _mm_set1_ps(plan.levelStep));
    double sp = r.position;
    float e = r.level;
    double ed = r.level;
    for (int g = 0; g < plan.groups; ++g, done += 4) {
      const __m128 ev = kExp && plan.powers ? _mm_mul_ps(_mm_set1_ps(static_cast<float>(ed)), powLane)
                                            : _mm_add_ps(_mm_set1_ps(e), linLane);
      sse2Group<kStereoIn, kStereoOut>(io, _mm_add_pd(_mm_set1_pd(sp), off01), _mm_add_pd(_mm_set1_pd(sp), off23), ev,
                                       done);
      sp += 4.0 * ps;
      e += 4.0f * plan.levelStep;
      if (kExp) ed *= s4;
    }
    r.position = sp;
    r.level = kExp && plan.powers ? static_cast<float>(ed) : e;
  }
  scalarFrames<kStereoIn, kStereoOut, kExp>(r, done, r.frames);
}

// One group of eight frames with AVX2; the stored pairs come in by one gather
// per channel (scale 2: the address of frame p as a 32-bit load of frames p
// and p + 1).
template <bool kStereoIn, bool kStereoOut>
inline __attribute__((always_inline, target("avx2"))) void avx2Group(const GroupIo& r, __m256d p0, __m256d p1,
                                                                      __m256 ev, int at) noexcept {
  const __m128i i0 = _mm256_cvttpd_epi32(p0);
  const __m128i i1 = _mm256_cvttpd_epi32(p1);
  const __m256i idx = _mm256_set_m128i(i1, i0);
  const __m256 a = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(p1, _mm256_cvtepi32_pd(i1))),
                                   _mm256_cvtpd_ps(_mm256_sub_pd(p0, _mm256_cvtepi32_pd(i0))));
  const __m256 b = _mm256_sub_ps(_mm256_set1_ps(1.0f), a);
  const __m256i vl = _mm256_i32gather_epi32(reinterpret_cast<const int*>(r.inL), idx, 2);
  const __m256 l0 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(vl, 16), 16));
  const __m256 l1 = _mm256_cvtepi32_ps(_mm256_srai_epi32(vl, 16));
  const __m256 l = _mm256_add_ps(_mm256_mul_ps(a, l1), _mm256_mul_ps(b, l0));
  __m256 rr = l;
  if (kStereoIn) {
    const __m256i vr = _mm256_i32gather_epi32(reinterpret_cast<const int*>(r.inR), idx, 2);
    const __m256 r0 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(vr, 16), 16));
    const __m256 r1 = _mm256_cvtepi32_ps(_mm256_srai_epi32(vr, 16));
    rr = _mm256_add_ps(_mm256_mul_ps(b, r0), _mm256_mul_ps(a, r1));
  }
  float* oL = r.outL + at;
  const __m256 wl = _mm256_mul_ps(_mm256_mul_ps(l, _mm256_set1_ps(r.gainLeft)), ev);
  const __m256 wr = _mm256_mul_ps(_mm256_mul_ps(rr, _mm256_set1_ps(r.gainRight)), ev);
  if (kStereoOut) {
    float* oR = r.outR + at;
    _mm256_storeu_ps(oL, _mm256_add_ps(_mm256_loadu_ps(oL), wl));
    _mm256_storeu_ps(oR, _mm256_add_ps(_mm256_loadu_ps(oR), wr));
  } else {
    _mm256_storeu_ps(oL, _mm256_add_ps(_mm256_loadu_ps(oL), _mm256_mul_ps(_mm256_add_ps(wl, wr),
                                                                          _mm256_set1_ps(0.5f))));
  }
}

template <bool kStereoIn, bool kStereoOut, bool kExp>
__attribute__((target("avx2"))) void avx2Frames(VoiceRun& r) noexcept {
  const GroupIo io = groupIo(r);
  const float s = r.slope;
  double pw[9] = {1.0};
  for (int k = 1; k <= 8; ++k) pw[k] = pw[k - 1] * s;
  const __m256 powLane = _mm256_setr_ps(1.0f, s, static_cast<float>(pw[2]), static_cast<float>(pw[3]),
                                        static_cast<float>(pw[4]), static_cast<float>(pw[5]),
                                        static_cast<float>(pw[6]), static_cast<float>(pw[7]));
  const double s8 = pw[8];
  const __m256 kIdx = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
  int done = 0;
  while (r.frames - done >= 8) {
    const Plan plan = planGroups<kExp>(r, 8, (r.frames - done) / 8);
    if (plan.groups == 0) {
      double pos[8];
      float level[8];
      sequentialLanes<kExp>(r, 8, pos, level);
      avx2Group<kStereoIn, kStereoOut>(io, _mm256_loadu_pd(pos), _mm256_loadu_pd(pos + 4), _mm256_loadu_ps(level),
                                       done);
      done += 8;
      continue;
    }
    const double ps = plan.posStep;
    const __m256d off0 = _mm256_setr_pd(0.0, ps, 2.0 * ps, 3.0 * ps);
    const __m256d off1 = _mm256_setr_pd(4.0 * ps, 5.0 * ps, 6.0 * ps, 7.0 * ps);
    const __m256 linLane = _mm256_mul_ps(kIdx, _mm256_set1_ps(plan.levelStep));
    double sp = r.position;
    float e = r.level;
    double ed = r.level;
    for (int g = 0; g < plan.groups; ++g, done += 8) {
      const __m256 ev = kExp && plan.powers ? _mm256_mul_ps(_mm256_set1_ps(static_cast<float>(ed)), powLane)
                                            : _mm256_add_ps(_mm256_set1_ps(e), linLane);
      avx2Group<kStereoIn, kStereoOut>(io, _mm256_add_pd(_mm256_set1_pd(sp), off0),
                                       _mm256_add_pd(_mm256_set1_pd(sp), off1), ev, done);
      sp += 8.0 * ps;
      e += 8.0f * plan.levelStep;
      if (kExp) ed *= s8;
    }
    r.position = sp;
    r.level = kExp && plan.powers ? static_cast<float>(ed) : e;
  }
  // A tail of four or more frames still takes one SSE2 group.
  if (r.frames - done >= 4) {
    double pos[4];
    float level[4];
    sequentialLanes<kExp>(r, 4, pos, level);
    sse2Group<kStereoIn, kStereoOut>(io, _mm_loadu_pd(pos), _mm_loadu_pd(pos + 2), _mm_loadu_ps(level), done);
    done += 4;
  }
  scalarFrames<kStereoIn, kStereoOut, kExp>(r, done, r.frames);
}

#endif  // SORVANE_X86

template <bool kStereoIn, bool kStereoOut, bool kExp>
void renderAs(VoiceRun& r, VoiceSimd simd) noexcept {
#ifdef SORVANE_X86
  if (simd == VoiceSimd::avx2) return avx2Frames<kStereoIn, kStereoOut, kExp>(r);
  if (simd == VoiceSimd::sse2) return sse2Frames<kStereoIn, kStereoOut, kExp>(r);
#endif
  (void)simd;
  scalarFrames<kStereoIn, kStereoOut, kExp>(r, 0, r.frames);
}

template <bool kStereoIn, bool kStereoOut>
void renderEnvelope(VoiceRun& r, VoiceSimd simd) noexcept {
  if (r.exponential) renderAs<kStereoIn, kStereoOut, true>(r, simd);
  else renderAs<kStereoIn, kStereoOut, false>(r, simd);
}

VoiceSimd detectBest() noexcept {
#ifdef SORVANE_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return VoiceSimd::avx2;
  return VoiceSimd::sse2;
#else
  return VoiceSimd::scalar;
#endif
}

std::atomic<VoiceSimd>& chosen() noexcept {
  static std::atomic<VoiceSimd> simd{detectBest()};
  return simd;
}

}  // namespace

void renderInt16Run(VoiceRun& run, VoiceSimd simd) noexcept {
  if (run.frames <= 0) return;
  if (run.inR && run.outR) renderEnvelope<true, true>(run, simd);
  else if (run.inR) renderEnvelope<true, false>(run, simd);
  else if (run.outR) renderEnvelope<false, true>(run, simd);
  else renderEnvelope<false, false>(run, simd);
}

VoiceSimd bestVoiceSimd() noexcept {
  static const VoiceSimd best = detectBest();
  return best;
}

VoiceSimd currentVoiceSimd() noexcept { return chosen().load(std::memory_order_relaxed); }

void setVoiceSimd(VoiceSimd simd) noexcept {
  if (static_cast<int>(simd) > static_cast<int>(bestVoiceSimd())) simd = bestVoiceSimd();
  chosen().store(simd, std::memory_order_relaxed);
}

const char* voiceSimdName(VoiceSimd simd) noexcept {
  switch (simd) {
    case VoiceSimd::scalar: return "scalar";
    case VoiceSimd::sse2: return "sse2";
    case VoiceSimd::avx2: return "avx2";
  }
  return "?";
}

}  // namespace sorvane
