// Pieces shared by the spectral processors: the bin grid, the four-band equaliser curve, the centred
// convolution along bins, the direct-share ratio, time-constant coefficients and real per-bin gains.
#pragma once

#include "dsp/signal/signal.h"

#include <vector>

namespace kelm::audio
{

// Centre frequency of every bin of a frameSize-point transform: i x sampleRate / frameSize for
// i = 0 .. frameSize / 2 (computed in double).
std::vector<float> makeBinFrequencies(double sampleRate, int frameSize);

// The shaping curve of the denoiser's threshold and the dereverberation's estimate: a low shelf, two
// peaking bands and a high shelf. Slopes are in dB per octave (curve order = slope / 6), bandwidths in
// octaves.
struct EqualizerBands
{
    float lowShelfFreq, lowShelfGain, lowShelfSlope;
    float bell1Freq, bell1Gain, bell1Bandwidth;
    float bell2Freq, bell2Gain, bell2Bandwidth;
    float highShelfFreq, highShelfGain, highShelfSlope;
};
// One channel of linear magnitudes, one per grid frequency.
Signal<float> equalizerCurve(const std::vector<float>& frequencies, const EqualizerBands& bands);

// y[c][b] = sum over j of kernel[c][j] x[c][b + (L - 1) / 2 - j], x taken as 0 outside its samples; y has
// x's shape. The kernel has at least x's channel count.
Signal<float> convolveCentred(const Signal<float>& x, const Signal<float>& kernel);

// (m - e) / m per element, clipped to [-1, 1]: the share of the magnitude m that the estimate e does not
// explain. Where both are 0 there is nothing to explain and the share is 1 (the limit for e -> 0); m = 0
// with e > 0 gives -1.
Signal<float> unexplainedShare(const Signal<float>& magnitude, const Signal<float>& estimate);

// Smoothing coefficient for a step of stepSeconds and a half-life of halfLifeSeconds: 1 - 0.5^(step / half
// life). A half-life that is not positive (or NaN) gives 1, an immediate step.
double halfLifeCoefficient(double stepSeconds, double halfLifeSeconds);

// The spectrum with every bin multiplied by the real gain of the same channel and bin.
Signal<complex32> applyRealGain(const Signal<complex32>& spectrum, const Signal<float>& gain);

} // namespace kelm::audio
