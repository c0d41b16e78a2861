/*
 * Turns the ten post-equaliser settings into a magnitude curve over evenly spaced frequencies, and
 * that curve into a symmetric FIR. The curve is the product of four section magnitudes, computed
 * afresh by postEqualizerMagnitude or from kept sections by PostEqualizerMagnitude::get. The class
 * works on one kept grid: strideFor decides whether a request fits inside it, computeSection
 * refreshes the sections whose parameters differ, and get multiplies and thins out the result.
 * makePostEqualizerFir samples length / 2 + 1 bins and hands them to makeLinearPhaseFir, which
 * transforms them back and centres the peak.
 */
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
    // numBins points span numBins - 1 steps up to half the rate, so numBins must be at least 2. At
    // 48000 Hz, 5 bins give 48000 / 8 = 6000 and the points 0, 6000, 12000, 18000 and 24000.
    const double step = sampleRate / static_cast<double>(2 * numBins - 2);
    for (int i = 0; i < numBins; ++i)
        grid[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(i) * step);
    return grid;
}

// The parameters of section 0 (high-pass), 1 (low shelf), 2 (high shelf), 3 (low-pass), and its magnitude.
// Plain corners and plain shelves: the resonance is 0 dB for all four shapes.
std::array<float, 3> sectionParameters(const PostEqualizerSettings& s, int section)
{
    // These triples are the keys by which get recognises an unchanged section, so each must hold
    // every setting that sectionMagnitude and computeSection read for it. A setting left out would
    // leave stale values in use.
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

// Finds by how many kept points one wanted step advances: with 9 kept bins, a request for 5 gives
// (9 - 1) / (5 - 1) = 2, while 4 bins fail because 8 is not a multiple of 3. The test for fewer
// than 2 bins comes before the remainder, which would otherwise divide by zero at 1 bin.
int PostEqualizerMagnitude::strideFor(double sampleRate, int numBins)
{
    const int kept = static_cast<int>(grid.size());
    if (gridRate != sampleRate || numBins < 2 || kept < numBins || (kept - 1) % (numBins - 1) != 0)
        return 0;
    const int stride = (kept - 1) / (numBins - 1);
    // The kept grid itself, or a grid already found inside it.
    if (numBins == kept || numBins == checkedBins)
        return stride;
    const std::vector<float> wanted = frequencyGrid(sampleRate, numBins);
    // Compared exactly, because the two grids are rounded from different steps and a point could
    // differ in its last bit; one mismatch refuses the stride, and get then builds a new grid.
    for (int k = 0; k < numBins; ++k)
        if (wanted[static_cast<size_t>(k)] != grid[static_cast<size_t>(k * stride)])
            return 0;
    checkedBins = numBins;
    return stride;
}

Signal<float> PostEqualizerMagnitude::get(const PostEqualizerSettings& settings, double sampleRate,
                                          int numBins)
{
    int stride = strideFor(sampleRate, numBins);
    if (stride == 0)
    {
        grid = frequencyGrid(sampleRate, numBins);
        gridRate = sampleRate;
        checkedBins = 0;
        stride = 1;
        // Both flags fall: the values and the shelves' pass shapes were sampled at the old
        // frequencies, and neither key contains the grid.
        for (Section& section : sections)
            section.valid = section.passValid = false;
    }
    for (int i = 0; i < 4; ++i)
    {
        Section& section = sections[static_cast<size_t>(i)];
        const std::array<float, 3> parameters = sectionParameters(settings, i);
        if (section.valid && section.parameters == parameters)
            continue;
        computeSection(settings, i);
        section.parameters = parameters;
        section.valid = true;
    }
    // The product is formed in a clone, since multiplying in place would spoil the kept values of
    // section 0 for the next call.
    Signal<float> magnitude = sections[0].values.clone();
    for (int i = 1; i < 4; ++i)
        magnitude *= sections[static_cast<size_t>(i)].values;
    if (stride == 1)
        return magnitude;
    Signal<float> sampled(1, numBins);
    for (int k = 0; k < numBins; ++k)
        sampled[0][k] = magnitude[0][k * stride];
    return sampled;
}

void PostEqualizerMagnitude::computeSection(const PostEqualizerSettings& s, int index)
{
    Section& section = sections[static_cast<size_t>(index)];
    if (index == 0 || index == 3)
    {
        section.values = sectionMagnitude(grid, s, index);
        return;
    }
    // The shelves as sectionMagnitude computes them (gain, corner, slope; resonance 0), in steps.
    const bool high = index == 2;
    const float gain = high ? s.hsGain : s.lsGain;
    // A shelf without effect is all ones, the neutral factor of the product. The kept pass shape
    // is left untouched and can serve again when the gain returns.
    if (shelfAmount(gain) == 0.0f)
    {
        section.values = Signal<float>(1, static_cast<int>(grid.size()), 1.0f);
        return;
    }
    const float cutOff = high ? s.hsCutOff : s.lsCutOff;
    const float order = (high ? s.hsSlope : s.lsSlope) / 6.0f;
    const float corner = shelfCornerResonance(gain, 0.0f);
    const std::array<float, 3> passParameters = {cutOff, order, corner};
    // The corner resonance is derived from the gain, so it belongs to the key: a new gain reuses
    // the pass shape only while cut-off, order and this resonance all compare equal.
    if (!section.passValid || section.passParameters != passParameters)
    {
        section.pass = high ? highPassMagnitude(grid, cutOff, order, corner)
                            : lowPassMagnitude(grid, cutOff, order, corner);
        section.passParameters = passParameters;
        section.passValid = true;
    }
    section.values = shelfFromPass(section.pass, gain);
}

Signal<float> makePostEqualizerFir(const PostEqualizerSettings& settings, double sampleRate, int length,
                                   int numChannels)
{
    return makeLinearPhaseFir(postEqualizerMagnitude(settings, sampleRate, length / 2 + 1), length,
                              numChannels);
}

Signal<float> makeLinearPhaseFir(const Signal<float>& magnitudeOfBins, int length, int numChannels)
{
    RealFft plan;
    return makeLinearPhaseFir(magnitudeOfBins, length, numChannels, plan);
}

// Expects length / 2 + 1 bins and an even length. The bins are cloned before scaling, so the
// caller's magnitude keeps its values.
Signal<float> makeLinearPhaseFir(const Signal<float>& magnitudeOfBins, int length, int numChannels,
                                 RealFft& plan)
{
    const int half = length / 2;
    // A real, zero-phase spectrum; the 1/N makes the unscaled inverse transform an exact inverse.
    Signal<float> magnitude = magnitudeOfBins.clone();
    magnitude *= 1.0f / static_cast<float>(length);

    // The inverse plans for 2 x half points when the plan has another size.
    const Signal<float> zeroPhase = plan.inverse(magnitude.toComplex());

    // Rotate by half a length: the peak h[0] lands on sample half, and h[n] = h[N - n] makes the FIR
    // symmetric about it.
    Signal<float> fir(1, length);
    // For length 8, samples 4 to 7 of the inverse move to 0 to 3 and samples 0 to 3 move to 4 to
    // 7, which puts h[0] at 4.
    fir.copyFrom(0, zeroPhase, half, length);
    fir.copyFrom(length - half, zeroPhase, 0, half);
    return fir.replicate(numChannels);
}

} // namespace kelm::audio
