/*
 * Implements the three loudness detectors on a shared K-weighting filter and energy window.
 * setSampleRate sizes both, reset clears them, and measure filters each block in through addFrames
 * and reads the window's mean energy as loudness. The integrated detector also turns completed 100
 * ms steps into overlapping 400 ms gating blocks for its histogram.
 */
#include "engine/AutoGainLUFS.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double kSilence = -std::numeric_limits<double>::infinity();
}

void AutoGainLUFS::setSampleRate(int32_t rate)
{
  // Called by prepare, off the audio thread: the only place the window is sized.
  sampleRate = rate;
  const bool usable = rate >= kLowestRate && rate <= kHighestRate;
  // Frames per 100 ms, rounded to nearest: 44100 Hz gives 44105 / 10 = 4410. Outside the range it
  // is 0, leaving the detector unprepared.
  const int32_t stepFrames = usable ? (rate + 5) / 10 : 0;
  mWindow.allocate(stepFrames, mWindowSteps);
  // When the detector is unprepared, addFrames returns before the filter runs, so the 1 given here
  // is never used for filtering.
  mFilter.setSampleRate(usable ? rate : 1);
}

void AutoGainLUFS::reset()
{
  mWindow.clear();
  mFilter.reset();
}

double AutoGainLUFS::windowLoudness() const
{
  const double energy = mWindow.meanEnergy();
  // Zero energy is reported as minus infinity without going through loudnessOfEnergy.
  return energy > 0.0 ? GatingHistogram::loudnessOfEnergy(energy) : kSilence;
}

template <typename Sample> double AutoGainLUFSMomentary::measureSamples(const Sample* const* channels, int frames)
{
  return addFrames(channels, frames, [](double) {}) ? windowLoudness() : kSilence;
}

double AutoGainLUFSMomentary::measure(const double* const* channels, int frames)
{
  return measureSamples(channels, frames);
}

double AutoGainLUFSMomentary::measure(const float* const* channels, int frames)
{
  return measureSamples(channels, frames);
}

template <typename Sample> double AutoGainLUFSShortTerm::measureSamples(const Sample* const* channels, int frames)
{
  return addFrames(channels, frames, [](double) {}) ? windowLoudness() : kSilence;
}

double AutoGainLUFSShortTerm::measure(const double* const* channels, int frames)
{
  return measureSamples(channels, frames);
}

double AutoGainLUFSShortTerm::measure(const float* const* channels, int frames)
{
  return measureSamples(channels, frames);
}

void AutoGainLUFSIntegrated::reset()
{
  AutoGainLUFS::reset();
  mHistogram.clear();
  mSteps = 0;
  mIntegrated = kSilence;
}

void AutoGainLUFSIntegrated::completeStep(double stepEnergy)
{
  mStepEnergies[mSteps % kStepsPerBlock] = stepEnergy;
  ++mSteps;
  if (mSteps < kStepsPerBlock)
    return;
  // Mean energy per frame of the last four steps: at 48000 Hz the sum is divided by 4800 x 4 =
  // 19200. Each later step gives a new block that shares three steps with the previous one.
  const double blockEnergy = (mStepEnergies[0] + mStepEnergies[1] + mStepEnergies[2] + mStepEnergies[3]) /
                             (static_cast<double>(mWindow.stepFrames()) * kStepsPerBlock);
  const int64_t kept = mHistogram.blockCount();
  mHistogram.add(blockEnergy);
  if (mHistogram.blockCount() != kept) // the reading changes only when a block passes the absolute gate
    mIntegrated = mHistogram.gatedLoudness();
}

template <typename Sample> double AutoGainLUFSIntegrated::measureSamples(const Sample* const* channels, int frames)
{
  if (!addFrames(channels, frames, [this](double stepEnergy) { completeStep(stepEnergy); }))
    return kSilence;
  const double shortTerm = windowLoudness();
  // Integrated -20 with short-term -24 returns -24, and with short-term -22 returns -20. While
  // mIntegrated is minus infinity the difference is infinite, so the short-term reading is
  // returned.
  return std::fabs(shortTerm - mIntegrated) > kShortTermDeviationLu ? shortTerm : mIntegrated;
}

double AutoGainLUFSIntegrated::measure(const double* const* channels, int frames)
{
  return measureSamples(channels, frames);
}

double AutoGainLUFSIntegrated::measure(const float* const* channels, int frames)
{
  return measureSamples(channels, frames);
}
