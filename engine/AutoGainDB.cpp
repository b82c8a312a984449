#include "engine/AutoGainDB.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cfloat>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define QUENMARK_PEAK_SSE2 1
#endif

namespace
{
// Raises peak[0 .. 3] to the measuredMagnitude of samples[0 .. frames - 1]. Four running
// maxima, so the comparisons do not form one serial chain. The maximum is exact whatever
// the order, so the lanes change nothing in the reading.
void raisePeaks(const double* samples, int frames, double* peak)
{
  int i = 0;
#ifdef QUENMARK_PEAK_SSE2
  // measuredMagnitude four at a time: the sign cleared, and a non-finite value read as 0.
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d largest = _mm_set1_pd(DBL_MAX);
  __m128d peakA = _mm_loadu_pd(peak), peakB = _mm_loadu_pd(peak + 2);
  auto magnitude = [&](__m128d x) {
    const __m128d m = _mm_andnot_pd(signBit, x);
    return _mm_and_pd(m, _mm_cmple_pd(m, largest));
  };
  for (; i + 4 <= frames; i += 4)
  {
    peakA = _mm_max_pd(magnitude(_mm_loadu_pd(samples + i)), peakA);
    peakB = _mm_max_pd(magnitude(_mm_loadu_pd(samples + i + 2)), peakB);
  }
  _mm_storeu_pd(peak, peakA);
  _mm_storeu_pd(peak + 2, peakB);
#else
  for (; i + 4 <= frames; i += 4)
    for (int lane = 0; lane < 4; ++lane)
      peak[lane] = std::max(peak[lane], measuredMagnitude(samples[i + lane]));
#endif
  for (; i < frames; ++i)
    peak[0] = std::max(peak[0], measuredMagnitude(samples[i]));
}

// The same for floats, with the maximum taken in float eight at a time: widening is
// exact and keeps the order, and a float is non-finite exactly when its double is, so
// the test against FLT_MAX reads the same samples as 0 as the one against DBL_MAX.
void raisePeaks(const float* samples, int frames, double* peak)
{
  double largest = 0.0;
  int i = 0;
#ifdef QUENMARK_PEAK_SSE2
  const __m128 signBit = _mm_set1_ps(-0.0f);
  const __m128 finiteLimit = _mm_set1_ps(FLT_MAX);
  __m128 peakA = _mm_setzero_ps(), peakB = _mm_setzero_ps();
  auto magnitude = [&](__m128 x) {
    const __m128 m = _mm_andnot_ps(signBit, x);
    return _mm_and_ps(m, _mm_cmple_ps(m, finiteLimit));
  };
  for (; i + 8 <= frames; i += 8)
  {
    peakA = _mm_max_ps(magnitude(_mm_loadu_ps(samples + i)), peakA);
    peakB = _mm_max_ps(magnitude(_mm_loadu_ps(samples + i + 4)), peakB);
  }
  // The four lanes to one, in registers.
  __m128 m = _mm_max_ps(peakA, peakB);
  m = _mm_max_ps(m, _mm_movehl_ps(m, m));
  m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
  largest = static_cast<double>(_mm_cvtss_f32(m));
#endif
  for (; i < frames; ++i)
    largest = std::max(largest, measuredMagnitude(samples[i]));
  peak[0] = std::max(peak[0], largest);
}
} // namespace

template <typename Sample> double AutoGainDB::measureSamples(const Sample* const* channels, int frames)
{
  double peak[4] = {0.0, 0.0, 0.0, 0.0};
  for (int c = 0; c < channelCount; ++c)
    raisePeaks(channels[c], frames, peak);
  return Decibels::fromLinear(std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3])));
}

double AutoGainDB::measure(const double* const* channels, int frames) { return measureSamples(channels, frames); }

double AutoGainDB::measure(const float* const* channels, int frames) { return measureSamples(channels, frames); }
