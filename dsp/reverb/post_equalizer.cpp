#include "dsp/reverb/post_equalizer.h"

#include "dsp/convolver/real_fft.h"
#include "dsp/filters/magnitude_responses.h"

#include <array>
#include <vector>

namespace kelm::audio
{

namespace
{

std::vector<float> frequencyGrid(double sampleRate, int numBins)
{
    std::vector<float> grid(static_cast<size_t>(numBins));
    const double step = sampleRate / static_cast<double>(2 * numBins - 2);
    for (int i = 0; i < numBins; ++i)
        grid[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(i) * step);
    return grid;
}

// The parameters of section 0 (high-pass), 1 (low shelf), 2 (high shelf), 3 (low-pass), and its magnitude.
// Plain corners and plain shelves: the resonance is 0 dB for all four shapes.
std::array<float, 3> sectionParameters(const PostEqualizerSettings& s, int section)
{
    switch (section)
    {
    case 0:
        return {s.hpCutOff, s.hpSlope, 0.0f};
    case 1:
        return {s.lsGain, s.lsCutOff, s.lsSlope};
    case 2:
        return {s.hsGain, s.hsCutOff, s.hsSlope};
    default:
        return {s.lpCutOff, s.lpSlope, 0.0f};
    }
}

Signal<float> sectionMagnitude(const std::vector<float>& grid, const PostEqualizerSettings& s, int section)
{
    switch (section)
    {
    case 0:
        return highPassMagnitude(grid, s.hpCutOff, s.hpSlope / 6.0f, 0.0f);
    case 1:
        return lowShelfMagnitude(grid, s.lsGain, s.lsCutOff, s.lsSlope / 6.0f, 0.0f);
    case 2:
        return highShelfMagnitude(grid, s.hsGain, s.hsCutOff, s.hsSlope / 6.0f, 0.0f);
    default:
        return lowPassMagnitude(grid, s.lpCutOff, s.lpSlope / 6.0f, 0.0f);
    }
}

} // namespace

Signal<float> postEqualizerMagnitude(const PostEqualizerSettings& s, double sampleRate, int numBins)
{
    const std::vector<float> grid = frequencyGrid(sampleRate, numBins);
    Signal<float> magnitude = sectionMagnitude(grid, s, 0);
    for (int section = 1; section < 4; ++section)
        magnitude *= sectionMagnitude(grid, s, section);
    return magnitude;
}

Signal<float> PostEqualizerMagnitude::get(const PostEqualizerSettings& settings, double sampleRate,
                                          int numBins)
{
    if (gridRate != sampleRate || static_cast<int>(grid.size()) != numBins)
    {
        grid = frequencyGrid(sampleRate, numBins);
        gridRate = sampleRate;
        for (Section& section : sections)
            section.valid = false;
    }
    for (int i = 0; i < 4; ++i)
    {
        Section& section = sections[static_cast<size_t>(i)];
        const std::array<float, 3> parameters = sectionParameters(settings, i);
        if (section.valid && section.parameters == parameters)
            continue;
        section.values = sectionMagnitude(grid, settings, i);
        section.parameters = parameters;
        section.valid = true;
    }
    Signal<float> magnitude = sections[0].values.clone();
    for (int i = 1; i < 4; ++i)
        magnitude *= sections[static_cast<size_t>(i)].values;
    return magnitude;
}

Signal<float> makePostEqualizerFir(const PostEqualizerSettings& settings, double sampleRate, int length,
                                   int numChannels)
{
    return makeLinearPhaseFir(postEqualizerMagnitude(settings, sampleRate, length / 2 + 1), length,
                              numChannels);
}

Signal<float> makeLinearPhaseFir(const Signal<float>& magnitudeOfBins, int length, int numChannels)
{
    const int half = length / 2;
    // A real, zero-phase spectrum; the 1/N makes the unscaled inverse transform an exact inverse.
    Signal<float> magnitude = magnitudeOfBins.clone();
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
