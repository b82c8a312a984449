/*
 * Implements the RMS detector on RMSBuffer. setSampleRate stores the rate, and reset then sizes
 * and empties the 600 ms window from it; prepare calls them in that order. measure pushes
 * per-frame peaks and takes the square root of the mean square over the window length.
 */
#include "engine/AutoGainRMS.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <cmath>

void AutoGainRMS::setSampleRate(int32_t rate)
{
  mRate = rate;
  mLastRms = 0.0;
}

void AutoGainRMS::reset()
{
  // rate x 600 as a 32-bit integer, the division in double: 26460 at 44100 Hz.
  const int32_t scaled = static_cast<int32_t>(static_cast<int64_t>(mRate) * kWindowMilliseconds);
  mWindow.clear(static_cast<int32_t>(scaled / 1000.0));
  mLastRms = 0.0;
}

template <typename Sample> double AutoGainRMS::measureSamples(const Sample* const* channels, int frames)
{
  // Two channels go through the vectorised stereo writer. Any other count takes the per-frame
  // maximum in the lambda, and a count of 0 stores zeros.
  if (channelCount == 2)
  {
    mWindow.pushStereoPeaks(channels[0], channels[1], frames);
  }
  else
  {
    const int count = channelCount;
    mWindow.push(frames, [channels, count](int i) {
      double peak = 0.0;
      for (int c = 0; c < count; ++c)
        peak = std::max(peak, measuredMagnitude(channels[c][i]));
      return peak;
    });
  }
  const int32_t length = mWindow.length();
  mLastRms = length > 0 ? std::sqrt(mWindow.sumOfSquares() / length) : 0.0;
  return Decibels::fromLinear(std::fabs(mLastRms));
}

double AutoGainRMS::measure(const double* const* channels, int frames) { return measureSamples(channels, frames); }

double AutoGainRMS::measure(const float* const* channels, int frames) { return measureSamples(channels, frames); }
