#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp/filters/iir_filter_bank.h"
#include "dsp/reverb/one_pole_lanes.h"
#include "primitives/vp.h"

using kelm::audio::FilterCoefficients;
using kelm::audio::IirFilterBank;
using kelm::audio::OnePoleLanes;
using kelm::audio::Signal;

// The lanes stand in for the delay network's low-pass banks, so they must give the banks' values bit for
// bit: over call lengths on both sides of the step-only limit (4) and of the primitive's 1024-sample blocks,
// across a retuning (memory kept) and after the memory is cleared.
TEST(OnePoleLanes, EqualToTheFilterBanksBitForBit)
{
    constexpr int filters = 8;
    IirFilterBank banks[filters];
    OnePoleLanes lanes;
    const auto tune = [&](double base, bool fresh)
    {
        for (int i = 0; i < filters; ++i)
        {
            const FilterCoefficients c = FilterCoefficients::makeOnePole(base + 0.07 * i);
            if (fresh)
                banks[i].design(1, c);
            else
                banks[i].setCoefficients(1, c);
            lanes.setCoefficients(i, c);
        }
    };
    tune(0.05, true);
    int seed = 11;
    for (const int n : {1, 4, 5, 6, 9, 512, 1023, 1024, 1025, 1029, 2048, 3001, 3})
    {
        SCOPED_TRACE(n);
        if (n == 1025)
            tune(0.3, false);
        if (n == 2048)
            for (int i = 0; i < filters; ++i)
            {
                banks[i].reset();
                lanes.clearMemory(i);
            }
        std::vector<Signal<float>> viaBanks, viaLanes;
        float* channels[filters];
        for (int i = 0; i < filters; ++i)
        {
            viaBanks.emplace_back(1, n);
            vp_random_gauss_f32(viaBanks.back()[0], n, 0.0f, 1.0f, &seed);
            viaLanes.push_back(viaBanks.back().clone());
            channels[i] = viaLanes.back()[0];
            banks[i].process(viaBanks.back(), viaBanks.back());
        }
        lanes.process(channels, 0, filters, n);
        for (int i = 0; i < filters; ++i)
            ASSERT_EQ(std::memcmp(viaBanks[i][0], viaLanes[i][0], sizeof(float) * n), 0) << "filter " << i;
    }
}

// Reading the input from elsewhere scaled by a gain must equal scaling it first and filtering in place, on
// every path of a block: the step-only blocks, the first and last samples, the groups and the tail.
TEST(OnePoleLanes, ScaledSourcesEqualScalingFirst)
{
    constexpr int filters = 8;
    OnePoleLanes inPlace, scaled;
    for (int i = 0; i < filters; ++i)
    {
        const FilterCoefficients c = FilterCoefficients::makeOnePole(0.1 + 0.05 * i);
        inPlace.setCoefficients(i, c);
        scaled.setCoefficients(i, c);
    }
    const float gains[filters] = {0.25f, -0.7f, 1.0f, 0.123f, 3.5f, 0.0f, -1.0f, 0.999f};
    int seed = 5;
    for (const int n : {3, 7, 9, 1029, 512})
    {
        SCOPED_TRACE(n);
        std::vector<Signal<float>> source, expected, actual;
        const float* sources[filters];
        float* viaInPlace[filters];
        float* viaScaled[filters];
        for (int i = 0; i < filters; ++i)
        {
            source.emplace_back(1, n);
            vp_random_gauss_f32(source.back()[0], n, 0.0f, 1.0f, &seed);
            expected.emplace_back(1, n);
            for (int t = 0; t < n; ++t)
                expected.back()[0][t] = source.back()[0][t] * gains[i];
            actual.emplace_back(1, n);
            sources[i] = source.back()[0];
            viaInPlace[i] = expected.back()[0];
            viaScaled[i] = actual.back()[0];
        }
        inPlace.process(viaInPlace, 0, filters, n);
        scaled.process(sources, gains, viaScaled, 0, filters, n);
        for (int i = 0; i < filters; ++i)
            ASSERT_EQ(std::memcmp(expected[i][0], actual[i][0], sizeof(float) * n), 0) << "filter " << i;
    }
}
