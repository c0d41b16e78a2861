#include "dsp/signal/noise_generator.h"

#include <cmath>
#include <cstdlib>

namespace kelm::audio
{

namespace
{

// Advances a seed exactly as vp_random_gauss_f32 would for n values, without forming them: the generator's
// integer sequence (subtract-with-borrow words plus a congruential sequence restarted at every call) and the
// polar method's acceptance test are fixed bit for bit, and only the logarithm and root of the accepted
// pairs, which cost most of a draw, are left out. n <= 0 leaves the seed unchanged, as the primitive does.
void skipGaussian(int32_t& seed, int n)
{
    if (n <= 0)
        return;
    const auto step = [](uint32_t x) { return 69069u * x + 1013904243u; };
    uint32_t w1 = static_cast<uint32_t>(seed);
    uint32_t w2 = step(w1);
    uint32_t w3 = step(w2);
    uint32_t borrow = 1;
    uint32_t y = 1131199209u;
    const auto next = [&]
    {
        const uint32_t t = w2 - w3 - borrow;
        borrow = t >> 31;
        const uint32_t w = t - 18u * borrow;
        w3 = w2;
        w2 = w1;
        w1 = w;
        y = step(y);
        return static_cast<int32_t>(w + y);
    };
    const double scale = __builtin_bit_cast(double, 0x3DFFFFFFFFFFFD09ull);
    // One accepted pair is formed ahead of the positions it fills: 1 + n / 2 pairs in all.
    for (int pairs = 1 + n / 2; pairs > 0;)
    {
        const double u1 = static_cast<double>(next()) * scale;
        const double u2 = static_cast<double>(next()) * scale;
        const double sq = u1 * u1 + u2 * u2;
        if (!(sq >= 1.0 || sq == 0.0))
            --pairs;
    }
    seed = static_cast<int32_t>(w1);
}

} // namespace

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
    if (numChannels <= 0)
        return;
    const int n = result.numSamples;
    // With correlation 0 the common draw is thrown away: only the seed has to move past it.
    if (correlation == 0.0f)
        skipGaussian(seed, n);
    else
        fill(result[0], n);
    if (correlation == 1.0f)
    {
        for (int ch = 1; ch < numChannels; ++ch)
            vp_copy_f32(result[0], result[ch], n);
        return;
    }

    // The common component, already scaled: every channel adds the same sqrt(c) x common.
    if (correlation != 0.0f)
    {
        common.resize(1, n);
        vp_copy_f32(result[0], common[0], n);
        common *= std::sqrt(correlation);
    }
    const float own = std::sqrt(1.0f - correlation);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        fill(result[ch], n);
        if (correlation != 0.0f)
        {
            vp_mul_scalar_inplace_f32(own, result[ch], n);
            vp_add_inplace_f32(common[0], result[ch], n);
        }
    }
}

} // namespace kelm::audio
