// Samples that are not finite at the processor's entry count as silence: the output and every state stay
// finite, and the tail goes on at its level. reset clears every state of the signal path.
#include "dsp/reverb/reverberation.h"

#include "reverb/reverberation_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kelm::audio
{
namespace
{

using test::peakOf;

// A low rate keeps the sanitizer build quick; nothing here depends on it.
constexpr double rate = 8000.0;
constexpr int blockLength = 256;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

std::unique_ptr<Reverberation> makeReverb(int inputs, int outputs)
{
    auto reverb = std::make_unique<Reverberation>();
    reverb->blockSize = blockLength;
    EXPECT_TRUE(reverb->prepare(ChannelConfiguration(inputs, rate), ChannelConfiguration(outputs, rate)));
    return reverb;
}

Signal<float> noise(int channels, int& seed)
{
    Signal<float> s(channels, blockLength);
    for (int ch = 0; ch < channels; ++ch)
        vp_random_gauss_f32(s[ch], blockLength, 0.0f, 0.2f, &seed);
    return s;
}

double energy(const Signal<float>& s)
{
    double sum = 0.0;
    for (int ch = 0; ch < s.numChannels; ++ch)
        for (int i = 0; i < s.numSamples; ++i)
            sum += static_cast<double>(s[ch][i]) * s[ch][i];
    return sum;
}

struct Fault
{
    int channel; // -1: every channel
    int at;
    float value;
    bool wholeBlock;
};

// One NaN, +inf, -inf or -FLT_MAX in each input channel in turn (at positions that move through the vector
// lanes), a block of NaN in each channel, then a block of NaN in all of them.
std::vector<Fault> faultsOf(int inputs)
{
    std::vector<Fault> faults;
    for (float value : {nan, inf, -inf, -std::numeric_limits<float>::max()})
        for (int ch = 0; ch < inputs; ++ch)
            faults.push_back({ch, static_cast<int>(faults.size() * 37) % blockLength, value, false});
    for (int ch = 0; ch < inputs; ++ch)
        faults.push_back({ch, 0, nan, true});
    faults.push_back({-1, 0, nan, true});
    return faults;
}

// Through all these faults every output sample is finite, and a second later the tail has the level of a
// clean run of the same noise.
TEST(NonFiniteInputTest, BadSamplesAtEveryInputLeaveTheTailIntact)
{
    const int layouts[][2] = {{2, 2}, {1, 4}, {8, 8}};
    for (const auto& layout : layouts)
    {
        const int inputs = layout[0];
        const std::string name = std::to_string(inputs) + "," + std::to_string(layout[1]);
        auto faulty = makeReverb(inputs, layout[1]);
        auto clean = makeReverb(inputs, layout[1]);
        // The tail alone: the dry signal would hide its level.
        for (Reverberation* r : {faulty.get(), clean.get()})
            r->setParameter(Reverberation::BypassDrySignal, 1.0f, true);

        int seed = 3;
        const auto both = [&](const Signal<float>& block, const Signal<float>& spoilt)
        {
            const Signal<float> out = faulty->process(spoilt);
            clean->process(block);
            return out;
        };
        for (int b = 0; b < 8; ++b)
        {
            const Signal<float> block = noise(inputs, seed);
            both(block, block);
        }
        for (const Fault& fault : faultsOf(inputs))
        {
            const Signal<float> block = noise(inputs, seed);
            Signal<float> spoilt = block.clone();
            for (int ch = 0; ch < inputs; ++ch)
                if (fault.channel < 0 || fault.channel == ch)
                {
                    if (fault.wholeBlock)
                        vp_fill_f32(nan, spoilt[ch], blockLength);
                    else
                        spoilt[ch][fault.at] = test::opaque(fault.value);
                }
            ASSERT_FALSE(std::isnan(peakOf(both(block, spoilt))))
                << name << ": " << fault.value << " at channel " << fault.channel << " sample " << fault.at;
        }
        double faultyTail = 0.0, cleanTail = 0.0;
        for (int b = 0; b < 48; ++b)
        {
            const Signal<float> block = noise(inputs, seed);
            const Signal<float> out = faulty->process(block);
            ASSERT_FALSE(std::isnan(peakOf(out))) << name << " block " << b;
            const double reference = energy(clean->process(block));
            if (b >= 32)
            {
                faultyTail += energy(out);
                cleanTail += reference;
            }
        }
        ASSERT_GT(cleanTail, 0.0) << name;
        EXPECT_NEAR(10.0 * std::log10(faultyTail / cleanTail), 0.0, 1.0) << name;
    }
}

// The block that carries a bad sample sounds as if the sample were 0: dry path included, it outputs exactly
// what a block with a 0 in its place gives, and so do the blocks after it.
TEST(NonFiniteInputTest, ABadSampleSoundsAsSilence)
{
    auto spoiltRun = makeReverb(2, 6);
    auto zeroRun = makeReverb(2, 6);
    int seed = 5;
    const Signal<float> first = noise(2, seed);
    spoiltRun->process(first);
    zeroRun->process(first);
    const Signal<float> block = noise(2, seed);
    Signal<float> spoilt = block.clone();
    Signal<float> zeroed = block.clone();
    spoilt[0][17] = test::opaque(nan);
    spoilt[1][200] = test::opaque(-inf);
    zeroed[0][17] = 0.0f;
    zeroed[1][200] = 0.0f;
    for (int b = 0; b < 6; ++b)
    {
        const Signal<float> x = spoiltRun->process(b == 0 ? spoilt : block);
        const Signal<float> y = zeroRun->process(b == 0 ? zeroed : block);
        for (int ch = 0; ch < 6; ++ch)
            ASSERT_EQ(std::memcmp(x[ch], y[ch], blockLength * sizeof(float)), 0) << b << " " << ch;
    }

    // Dry alone: the bad samples come out as 0, the others unchanged.
    auto dry = makeReverb(2, 2);
    dry->setParameter(Reverberation::BypassLateReverb, 1.0f, true);
    dry->setParameter(Reverberation::BypassER, 1.0f, true);
    const Signal<float> out = dry->process(spoilt);
    EXPECT_EQ(out[0][17], 0.0f);
    EXPECT_EQ(out[1][200], 0.0f);
    EXPECT_EQ(out[0][18], block[0][18]);
    EXPECT_EQ(out[1][199], block[1][199]);
}

// The largest samples the processor takes, in every channel with every parameter at its longest and loudest,
// leave the state finite: noise afterwards comes out finite.
TEST(NonFiniteInputTest, TheLargestAcceptedSamplesKeepTheStateFinite)
{
    auto reverb = makeReverb(8, 8);
    test::setLongestAndLoudest(*reverb);
    for (int b = 0; b < 16; ++b)
        reverb->process(Signal<float>(
            8, blockLength, b % 3 == 0 ? -Reverberation::maxInputLevel : Reverberation::maxInputLevel));
    int seed = 11;
    for (int b = 0; b < 16; ++b)
        ASSERT_FALSE(std::isnan(peakOf(reverb->process(noise(8, seed))))) << b;
}

// After reset, silence in gives silence out at once: the lines, their filters, the modulation stage, both
// convolvers and the pre-delay hold nothing of the earlier sound.
TEST(NonFiniteInputTest, ResetClearsEveryState)
{
    auto reverb = makeReverb(2, 6);
    reverb->setParameter(Reverberation::PreDelay, 20.0f, true);
    reverb->setParameter(Reverberation::ModulationDepth, 100.0f, true);
    int seed = 9;
    for (int b = 0; b < 16; ++b)
        reverb->process(noise(2, seed));
    reverb->reset();
    for (int b = 0; b < 32; ++b)
        ASSERT_EQ(peakOf(reverb->process(Signal<float>(2, blockLength, 0.0f))), 0.0f) << b;
}

} // namespace
} // namespace kelm::audio
