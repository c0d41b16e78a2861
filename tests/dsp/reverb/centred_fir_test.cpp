#include "dsp/reverb/centred_fir.h"

#include "dsp/signal/noise_generator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kelm::audio;

namespace
{

std::vector<float> noise(int n, int seed)
{
    std::vector<float> values(static_cast<std::size_t>(n));
    NoiseGenerator generator;
    generator.setSeed(seed);
    generator.fill(values.data(), n);
    return values;
}

// A signal shaped as an unfiltered early-reflection response: leading zeros, a burst, a gap longer than two
// frames, another burst and a long zero tail; and an all-zero one.
std::vector<std::vector<float>> signals(int n)
{
    std::vector<float> shaped(static_cast<std::size_t>(n), 0.0f);
    const std::vector<float> values = noise(n, 5);
    for (int i = 300; i < 1500; ++i)
        shaped[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
    for (int i = 7000; i < 7400; ++i)
        shaped[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
    return {shaped, std::vector<float>(static_cast<std::size_t>(n), 0.0f), values};
}

// Filtering the kept frames of a signal gives the bits of filtering the signal, for the taps the frames were
// made with and for other taps of the same length (zero taps included).
TEST(CentredFir, KeptFramesFilterAsTheSignal)
{
    const int n = 12000;
    for (int length : {300, 2048})
    {
        const std::vector<std::vector<float>> taps = {
            noise(length, 1), noise(length, 2), std::vector<float>(static_cast<std::size_t>(length), 0.0f)};
        for (const std::vector<float>& signal : signals(n))
        {
            CentredFir fir;
            fir.setTaps(taps[0].data(), length);
            CentredFir::Frames frames;
            fir.transform(signal.data(), n, frames);
            for (const std::vector<float>& tapSet : taps)
            {
                fir.setTaps(tapSet.data(), length);
                ASSERT_TRUE(frames.fit(fir, n));
                std::vector<float> direct(static_cast<std::size_t>(n), -1.0f);
                std::vector<float> kept(static_cast<std::size_t>(n), -2.0f);
                fir.filter(signal.data(), n, direct.data());
                fir.filter(frames, kept.data());
                EXPECT_EQ(std::memcmp(direct.data(), kept.data(), sizeof(float) * direct.size()), 0)
                    << length;
            }
            EXPECT_FALSE(frames.fit(fir, n + 1));
        }
    }
}

} // namespace
