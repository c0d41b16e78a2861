// Helpers for the signal library's tests: build signals from literal samples and read them back.
#pragma once

#include "dsp/signal/signal.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm::audio::test
{

// One row per channel; every row has the same length.
inline Signal<float> makeSignal(const std::vector<std::vector<float>>& rows)
{
    const int channels = static_cast<int>(rows.size());
    const int samples = channels > 0 ? static_cast<int>(rows[0].size()) : 0;
    Signal<float> s(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            s[ch][i] = rows[static_cast<size_t>(ch)][static_cast<size_t>(i)];
    return s;
}

inline std::vector<float> channelOf(const Signal<float>& s, int ch)
{
    return std::vector<float>(s[ch], s[ch] + s.numSamples);
}

// A float the compiler cannot fold (special values reach the primitives at run time).
inline float opaque(float v)
{
    volatile float x = v;
    return x;
}

} // namespace kelm::audio::test
