// Shared by the convolver tests: seeded random signals and the brute-force double-precision convolution that
// serves as their oracle.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/signal/signal.h"

namespace kqtest
{

// numChannels x numSamples of uniform values in [-1, 1) from a fixed seed.
inline kelm::audio::Signal<float> randomSignal(int numChannels, int numSamples, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    kelm::audio::Signal<float> s(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            s[c][i] = dist(rng);
    return s;
}

// Sample t of h * x in double, x being zero before its first sample.
inline double convolveAt(const float* h, int length, const float* x, int t)
{
    double sum = 0.0;
    for (int j = 0; j < length && j <= t; ++j)
        sum += static_cast<double>(h[j]) * static_cast<double>(x[t - j]);
    return sum;
}

// Scale of sample t for relative errors: the sum of the magnitudes of its products.
inline double magnitudeAt(const float* h, int length, const float* x, int t)
{
    double sum = 0.0;
    for (int j = 0; j < length && j <= t; ++j)
        sum += std::abs(static_cast<double>(h[j]) * static_cast<double>(x[t - j]));
    return sum;
}

// Block lengths that add up to total: random multiples of unit between unit and maxUnits x unit (the last
// block may be shorter when total is not a multiple of unit).
inline std::vector<int> blockSequence(int total, int unit, int maxUnits, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> units(1, maxUnits);
    std::vector<int> blocks;
    for (int done = 0; done < total;)
    {
        const int n = std::min(units(rng) * unit, total - done);
        blocks.push_back(n);
        done += n;
    }
    return blocks;
}

} // namespace kqtest
