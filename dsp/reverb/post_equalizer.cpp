#include "dsp/reverb/post_equalizer.h"

#include "dsp/convolver/real_fft.h"
#include "dsp/filters/magnitude_responses.h"

#include <vector>

namespace kelm::audio
{

Signal<float> postEqualizerMagnitude(const PostEqualizerSettings& s, double sampleRate, int numBins)
{
    std::vector<float> grid(static_cast<size_t>(numBins));
    const double step = sampleRate / static_cast<double>(2 * numBins - 2);
    for (int i = 0; i < numBins; ++i)
        grid[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(i) * step);

    // Plain corners and plain shelves: the resonance is 0 dB for all four shapes.
    Signal<float> magnitude = highPassMagnitude(grid, s.hpCutOff, s.hpSlope / 6.0f, 0.0f);
    magnitude *= lowShelfMagnitude(grid, s.lsGain, s.lsCutOff, s.lsSlope / 6.0f, 0.0f);
    magnitude *= highShelfMagnitude(grid, s.hsGain, s.hsCutOff, s.hsSlope / 6.0f, 0.0f);
    magnitude *= lowPassMagnitude(grid, s.lpCutOff, s.lpSlope / 6.0f, 0.0f);
    return magnitude;
}

Signal<float> makePostEqualizerFir(const PostEqualizerSettings& settings, double sampleRate, int length,
                                   int numChannels)
{
    const int half = length / 2;
    // A real, zero-phase spectrum; the 1/N makes the unscaled inverse transform an exact inverse.
    Signal<float> magnitude = postEqualizerMagnitude(settings, sampleRate, half + 1);
    magnitude *= 1.0f / static_cast<float>(length);

    RealFft fft;
    fft.create(2 * half);
    const Signal<float> zeroPhase = fft.inverse(magnitude.toComplex());

    // Rotate by half a length: the peak h[0] lands on sample half, and h[n] = h[N - n] makes the FIR
    // symmetric about it.
    Signal<float> fir(1, length);
    fir.copyFrom(0, zeroPhase, half, length);
    fir.copyFrom(length - half, zeroPhase, 0, half);
    return fir.replicate(numChannels);
}

} // namespace kelm::audio
