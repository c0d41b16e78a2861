/*
 * Builds noise channels by mixing one shared Gaussian draw with a separate draw per channel. The
 * generate overloads all end in draw, which differs between them only in the callable that says
 * whether to go on. The seed links successive calls: fill advances it, so the order of fills
 * decides the output.
 */
#include "dsp/signal/noise_generator.h"

#include <cmath>
#include <cstdlib>

namespace kelm::audio
{

NoiseGenerator::NoiseGenerator() : NoiseGenerator(1, 1.0f, 0.0f) {}

NoiseGenerator::NoiseGenerator(int channels, float newLevel, float newCorrelation)
{
    setParameters(channels, newLevel, newCorrelation);
}

void NoiseGenerator::setParameters(int channels, float newLevel, float newCorrelation)
{
    numChannels = channels;
    level = newLevel;
    correlation = newCorrelation;
    // Replaces any seed set earlier, so setSeed has to follow this call.
    seed = std::rand();
}

void NoiseGenerator::fill(float* destination, int n)
{
    vp_random_gauss_f32(destination, n, 0.0f, level, &seed);
}

Signal<float> NoiseGenerator::generate(int n)
{
    if (numChannels <= 0)
        return Signal<float>();
    Signal<float> result(numChannels, n);
    generate(result);
    return result;
}

void NoiseGenerator::generate(Signal<float>& result)
{
    draw(result, [] { return true; });
}

bool NoiseGenerator::generate(Signal<float>& result, const std::atomic<bool>& stop)
{
    return draw(result, [&stop] { return !stop.load(std::memory_order_relaxed); });
}

template <typename KeepGoing> bool NoiseGenerator::draw(Signal<float>& result, KeepGoing&& keepGoing)
{
    if (numChannels <= 0)
        return true;
    const int n = result.numSamples;
    if (!keepGoing())
        return false;
    fill(result[0], n);
    if (correlation == 1.0f)
    {
        for (int ch = 1; ch < numChannels; ++ch)
            vp_copy_f32(result[0], result[ch], n);
        return true;
    }

    // The common component, already scaled: every channel adds the same sqrt(c) x common.
    if (correlation != 0.0f)
    {
        common.resize(1, n);
        // Kept aside because the loop below overwrites channel 0 with its own draw.
        vp_copy_f32(result[0], common[0], n);
        common *= std::sqrt(correlation);
    }
    // The squared weights add to 1, which keeps the deviation at level: correlation 0.25 gives 0.5
    // x common + 0.866 x own, variance 0.25 + 0.75.
    const float own = std::sqrt(1.0f - correlation);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (!keepGoing())
            return false;
        fill(result[ch], n);
        if (correlation != 0.0f)
        {
            vp_mul_scalar_inplace_f32(own, result[ch], n);
            vp_add_inplace_f32(common[0], result[ch], n);
        }
    }
    return true;
}

} // namespace kelm::audio
