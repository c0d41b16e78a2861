/*
 * Measures the peak magnitude of a block and makes copies in which unusable samples are 0. The
 * peak is searched on integer bit patterns, channel by channel, and only the winning pattern is
 * turned back into a float. The silencing pass tests each sample separately, so one bad sample
 * leaves its neighbours unchanged.
 */
#include "dsp/signal/usable_samples.h"

#include "dsp/signal/float4.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kelm::audio
{

namespace
{

constexpr int32_t magnitudeBits = 0x7fffffff;
constexpr int32_t infinityBits = 0x7f800000;

inline Int4 loadMagnitudes(const float* p)
{
    Int4 v;
    // Copying the bytes lets p have any float alignment and avoids reading floats through an
    // integer pointer.
    std::memcpy(&v, p, sizeof v);
    return v & magnitudeBits;
}

// The largest magnitude pattern of n samples, as a signed integer maximum (the patterns without the sign are
// non-negative). Four running maxima of four lanes each keep the comparisons independent of one another.
int32_t peakBits(const float* x, int n)
{
    Int4 m0{}, m1{}, m2{}, m3{};
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const Int4 v0 = loadMagnitudes(x + i), v1 = loadMagnitudes(x + i + 4);
        const Int4 v2 = loadMagnitudes(x + i + 8), v3 = loadMagnitudes(x + i + 12);
        m0 = v0 > m0 ? v0 : m0;
        m1 = v1 > m1 ? v1 : m1;
        m2 = v2 > m2 ? v2 : m2;
        m3 = v3 > m3 ? v3 : m3;
    }
    m0 = m1 > m0 ? m1 : m0;
    m2 = m3 > m2 ? m3 : m2;
    m0 = m2 > m0 ? m2 : m0;
    int32_t peak = std::max(std::max(m0[0], m0[1]), std::max(m0[2], m0[3]));
    // At most 15 samples are left here: for n = 19 the vector loop takes 16 and this one 3.
    for (; i < n; ++i)
        peak = std::max(peak, std::bit_cast<int32_t>(x[i]) & magnitudeBits);
    return peak;
}

} // namespace

float peakMagnitude(const Signal<float>& block)
{
    int32_t peak = 0;
    for (int ch = 0; ch < block.numChannels; ++ch)
        peak = std::max(peak, peakBits(block[ch], block.numSamples));
    // A NaN pattern such as 0x7fc00000 lies above infinityBits. Cast back it would stay NaN, and a
    // caller's test for a peak above some limit would be false; infinity passes such a test.
    if (peak >= infinityBits)
        return std::numeric_limits<float>::infinity();
    return std::bit_cast<float>(peak);
}

void silenceUnusableSamples(const Signal<float>& block, Signal<float>& output)
{
    output.resize(block.numChannels, block.numSamples);
    for (int ch = 0; ch < block.numChannels; ++ch)
    {
        const float* in = block[ch];
        float* out = output[ch];
        for (int i = 0; i < block.numSamples; ++i)
            out[i] = isUsableSample(in[i]) ? in[i] : 0.0f;
    }
}

} // namespace kelm::audio
