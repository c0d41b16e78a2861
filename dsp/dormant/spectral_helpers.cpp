/*
 * Supplies stateless building blocks that work on whole spectra, channel by channel and bin by
 * bin. Each function returns a new object and leaves its arguments unchanged, so callers can chain
 * them freely.
 */
#include "dsp/dormant/spectral_helpers.h"

#include "dsp/convolver/convolver.h"
#include "dsp/filters/magnitude_responses.h"

#include <cmath>

namespace kelm::audio
{

std::vector<float> makeBinFrequencies(double sampleRate, int frameSize)
{
    // The clamp keeps a negative frame size from becoming a huge unsigned count. A frame of 2048
    // gives 1025 entries.
    std::vector<float> frequencies(static_cast<size_t>(std::max(frameSize / 2 + 1, 0)));
    for (size_t i = 0; i < frequencies.size(); ++i)
        frequencies[i] = static_cast<float>(static_cast<double>(i) * sampleRate / frameSize);
    return frequencies;
}

Signal<float> equalizerCurve(const std::vector<float>& frequencies, const EqualizerBands& b)
{
    Signal<float> curve =
        lowShelfMagnitude(frequencies, b.lowShelfGain, b.lowShelfFreq, b.lowShelfSlope / 6.0f, 0.0f);
    // Multiplying linear magnitudes adds the bands' gains in dB, so the order of the four bands
    // does not matter.
    curve *= bellMagnitude(frequencies, b.bell1Gain, b.bell1Freq, b.bell1Bandwidth, 2.0f);
    curve *= bellMagnitude(frequencies, b.bell2Gain, b.bell2Freq, b.bell2Bandwidth, 2.0f);
    curve *= highShelfMagnitude(frequencies, b.highShelfGain, b.highShelfFreq, b.highShelfSlope / 6.0f, 0.0f);
    return curve;
}

Signal<float> convolveCentred(const Signal<float>& x, const Signal<float>& kernel)
{
    const int length = kernel.numSamples;
    if (length <= 0 || x.numSamples <= 0)
        return x.clone();
    Convolver convolver;
    convolver.setImpulseResponse(
        kernel.numChannels == x.numChannels ? kernel : kernel.replicate(x.numChannels), -1);
    // The result is read (L - 1) / 2 samples late to centre the kernel, and the appended zeros
    // keep that window inside the data. With L = 5 and 10 samples, the input grows to 14 and
    // samples 2 to 11 are kept.
    const Signal<float> extended = concatenate(x, Signal<float>(x.numChannels, length - 1, 0.0f));
    return convolver.process(extended).getSamples((length - 1) / 2, x.numSamples);
}

Signal<float> unexplainedShare(const Signal<float>& magnitude, const Signal<float>& estimate)
{
    Signal<float> share(magnitude.numChannels, magnitude.numSamples);
    for (int ch = 0; ch < magnitude.numChannels; ++ch)
    {
        const float* m = magnitude[ch];
        const float* e = estimate[ch];
        float* g = share[ch];
        for (int i = 0; i < magnitude.numSamples; ++i)
        {
            const float ratio = (m[i] - e[i]) / m[i];
            // NaN is tested first because the clamp would let it through. With m = 4, an estimate
            // of 1 gives 0.75, while 12 gives -2, clipped to -1.
            g[i] = std::isnan(ratio) ? (m[i] == 0.0f && e[i] == 0.0f ? 1.0f : 0.0f)
                                     : std::min(std::max(ratio, -1.0f), 1.0f);
        }
    }
    return share;
}

double halfLifeCoefficient(double stepSeconds, double halfLifeSeconds)
{
    // Written as a negated comparison so that NaN takes this branch too.
    if (!(halfLifeSeconds > 0.0))
        return 1.0;
    // A step equal to the half-life gives 0.5; half of it gives about 0.293, and two such steps
    // together again cover half the distance.
    return 1.0 - std::pow(0.5, stepSeconds / halfLifeSeconds);
}

Signal<complex32> applyRealGain(const Signal<complex32>& spectrum, const Signal<float>& gain)
{
    Signal<complex32> result = spectrum.clone();
    for (int ch = 0; ch < result.numChannels; ++ch)
    {
        complex32* z = result[ch];
        const float* g = gain[ch];
        for (int i = 0; i < result.numSamples; ++i)
        {
            // Scaling both parts by one factor keeps the phase; a negative gain would turn it by
            // half a cycle. The gain needs at least the spectrum's channels and bins, as no shape
            // is checked.
            z[i].re *= g[i];
            z[i].im *= g[i];
        }
    }
    return result;
}

} // namespace kelm::audio
