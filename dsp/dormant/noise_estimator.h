// Magnitude spectrum of a frame with its steady tonal components removed. Over the last historyLength frames
// it measures, bin by bin, the spread of the log magnitude and of the phase advance; bins that stand above
// the median of their neighbourhood while both stay steady are bridged by a straight line between the bins
// around them. Until the history is full it returns the magnitude median-filtered across bins.
//
// Called once per frame by its owner; the history advances only on calls.
#pragma once

#include "dsp/signal/signal.h"

#include <list>

namespace kelm::audio
{

class NoiseEstimator
{
  public:
    NoiseEstimator() = default;
    virtual ~NoiseEstimator() = default;

    // The estimate for one frame: the spectrum's channels and bins, linear magnitudes.
    Signal<float> estimate(const Signal<complex32>& spectrum);
    // Empties both histories and the previous phases.
    void reset();

    int getHistorySize() const { return static_cast<int>(logMagnitudeHistory.size()); }

    // Tonal score = logMagnitudeWeight x spread(log10 |X|) + phaseWeight x spread(phase advance) + 1 -
    // peakWeight x max(|X| / median, 1); a bin is tonal below 0.5. With these weights a bin needs to stand
    // 2.5 times (8 dB) above its median with a steady level and phase advance, while noise bins, whose phase
    // advance is random, stay far above 0.5 even at their occasional peaks.
    float peakWeight = 0.2f;
    float logMagnitudeWeight = 1.0f;
    float phaseWeight = 0.5f;
    // Odd. Wide enough that a tone's main lobe (up to 9 bins with the frame machine's centred windows) leaves
    // the median to the noise around it.
    int medianLength = 21;
    // At least 1.
    int historyLength = 8;

  private:
    std::list<Signal<float>> logMagnitudeHistory;
    std::list<Signal<float>> phaseHistory;
    Signal<float> previousPhase;
};

// Element by element over the entries (n of them, mean m): sqrt(sum of (m - x)^2) / n, the standard deviation
// divided by sqrt(n). One entry gives 0; no entry gives the empty signal.
Signal<float> historySpread(const std::list<Signal<float>>& entries);

} // namespace kelm::audio
