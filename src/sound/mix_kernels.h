#pragma once
// The per-frame loops of the mixer in vector width: SSE2 (the x86-64
// baseline) where the compiler has it, plain loops elsewhere. The build's
// -O2 leaves loops with a variable count over possibly aliasing buffers
// scalar, and these run over every frame the program plays or renders.
// Each does the same operations in the same order as its plain loop, so the
// results are the same bit for bit. Pure functions; safe on any thread.

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#define SORVANE_MIX_SSE2 1
#endif

namespace sorvane {
namespace mix {

// dst[i] += src[i] * g
inline void addScaled(float* dst, const float* src, float g, int n) noexcept {
  int i = 0;
#ifdef SORVANE_MIX_SSE2
  const __m128 gv = _mm_set1_ps(g);
  for (; i + 4 <= n; i += 4)
    _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(_mm_loadu_ps(src + i), gv)));
#endif
  for (; i < n; ++i) dst[i] += src[i] * g;
}

// dst[i] += (a[i] + b[i]) * g * 0.5: a stereo source folded to one side.
inline void addFolded(float* dst, const float* a, const float* b, float g, int n) noexcept {
  int i = 0;
#ifdef SORVANE_MIX_SSE2
  const __m128 gv = _mm_set1_ps(g), half = _mm_set1_ps(0.5f);
  for (; i + 4 <= n; i += 4) {
    const __m128 s = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)), gv), half);
    _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), s));
  }
#endif
  for (; i < n; ++i) dst[i] += (a[i] + b[i]) * g * 0.5f;
}

// x[i] *= g
inline void scale(float* x, float g, int n) noexcept {
  int i = 0;
#ifdef SORVANE_MIX_SSE2
  const __m128 gv = _mm_set1_ps(g);
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, _mm_mul_ps(_mm_loadu_ps(x + i), gv));
#endif
  for (; i < n; ++i) x[i] *= g;
}

// x[i] *= g[i]
inline void scaleBy(float* x, const float* g, int n) noexcept {
  int i = 0;
#ifdef SORVANE_MIX_SSE2
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, _mm_mul_ps(_mm_loadu_ps(x + i), _mm_loadu_ps(g + i)));
#endif
  for (; i < n; ++i) x[i] *= g[i];
}

// The largest |sample| of both sides, at least `peak`. A NaN is passed
// over, as std::max(peak, NaN) passes it over.
inline float peakAbs(const float* left, const float* right, int n, float peak = 0.0f) noexcept {
  int i = 0;
#ifdef SORVANE_MIX_SSE2
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 pv = _mm_set1_ps(peak);
  for (; i + 4 <= n; i += 4) {
    // maxps gives its second operand when either is NaN: the running peak.
    pv = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(left + i), absMask), pv);
    pv = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(right + i), absMask), pv);
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, pv);
  for (float v : lanes) peak = std::max(peak, v);
#endif
  for (; i < n; ++i) peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
  return peak;
}

// out[2i] = left[i], out[2i + 1] = right[i]
inline void interleave(float* out, const float* left, const float* right, int n) noexcept {
  int i = 0;
#ifdef SORVANE_MIX_SSE2
  for (; i + 4 <= n; i += 4) {
    const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
    _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(l, r));
    _mm_storeu_ps(out + 2 * i + 4, _mm_unpackhi_ps(l, r));
  }
#endif
  for (; i < n; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
}

}  // namespace mix
}  // namespace sorvane
