#include "dsp/signal/numeric_helpers.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace kelm::audio
{

int floorLog2(int x)
{
    int shifts = 0;
    while ((x >> 1) != 0)
    {
        x >>= 1;
        ++shifts;
    }
    return shifts;
}

int nextPowerOfTwo(int x)
{
    int p = 1;
    // Stop before the doubling overflows: 2^30 is the largest power of two an int holds.
    while (p < x && p <= INT_MAX / 2)
        p *= 2;
    return p;
}

int nearestPowerOfTwo(int x)
{
    const int p = nextPowerOfTwo(x);
    const int q = p / 2;
    return std::abs(p - x) < std::abs(q - x) ? p : q;
}

float decayTime(float gain, float delay)
{
    return -3.0f * delay / std::log10(gain);
}

float gainForDelay(float time, float delay)
{
    return std::pow(1000.0f, -(delay / time));
}

float wrapPhase(float x)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    // nearbyint rounds ties to even under the default rounding mode.
    const double k = std::nearbyint(static_cast<double>(x) / twoPi);
    return x - static_cast<float>(k * twoPi);
}

float dbToLinear(float x)
{
    return std::pow(10.0f, x / 20.0f);
}

float linearToDb(float x)
{
    return 20.0f * std::log10(x);
}

} // namespace kelm::audio
