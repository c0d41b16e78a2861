// What every dormant processor does at its entry. A parameter value that is not finite is ignored, and an
// input sample that is not finite (or beyond any real signal) counts as silence, so that nothing of it stays
// in a processor's recursive state. Sample rates outside the range every processor takes are refused, and a
// block of another channel count than prepared returns nothing.
#include "dsp/dormant/click_remover.h"
#include "dsp/dormant/clipping_repairer.h"
#include "dsp/dormant/denoiser.h"
#include "dsp/dormant/dereverberation.h"
#include "dsp/dormant/fir_equalizer.h"
#include "dsp/dormant/harmonic_remover.h"
#include "dsp/dormant/noise_resynthesizer.h"
#include "dsp/dormant/signal_decomposition.h"
#include "spectral_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kelm::audio
{
namespace
{

using spectral_test::allFinite;
using spectral_test::gatherInBlocks;
using spectral_test::makeNoise;
using spectral_test::makeSine;

constexpr double rate = 16000.0;

struct Subject
{
    std::string name;
    std::function<std::unique_ptr<BaseAudioProcessor>()> make;
    int numParameters;
    bool deterministic; // the same input gives the same output
};

std::vector<Subject> subjects()
{
    return {
        {"FirEqualizer",
         []
         {
             auto eq = std::make_unique<FirEqualizer>();
             eq->setParameter(76, 1.0f, false); // the analyser's smoothed trace is recursive state too
             eq->setParameter(24 + 3, 6.0f, false);
             return eq;
         },
         FirEqualizer::numParameters, true},
        {"HarmonicRemover", [] { return std::make_unique<HarmonicRemover>(); }, 7, true},
        {"ClippingRepairer", [] { return std::make_unique<ClippingRepairer>(); }, 4, true},
        {"ClickRemover", [] { return std::make_unique<ClickRemover>(); }, 8, true},
        {"Denoiser", [] { return std::make_unique<Denoiser>(); }, Denoiser::numParameters, true},
        {"Dereverberation", [] { return std::make_unique<Dereverberation>(); },
         Dereverberation::numParameters, true},
        {"SignalDecomposition", [] { return std::make_unique<SignalDecomposition>(); }, 0, true},
        {"NoiseResynthesizer", [] { return std::make_unique<NoiseResynthesizer>(); }, 0, false},
    };
}

std::unique_ptr<BaseAudioProcessor> prepared(const Subject& subject)
{
    auto processor = subject.make();
    EXPECT_TRUE(processor->prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate)));
    processor->reset();
    return processor;
}

TEST(DormantNonFiniteValues, ParameterValuesThatAreNotFiniteAreIgnored)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (const Subject& subject : subjects())
    {
        SCOPED_TRACE(subject.name);
        auto processor = prepared(subject);
        std::vector<int> changed;
        for (int index = 0; index < subject.numParameters; ++index)
        {
            const float before = processor->getParameter(index);
            for (const float value : values)
                processor->setParameter(index, value, true);
            if (processor->getParameter(index) != before)
                changed.push_back(index);
        }
        EXPECT_TRUE(changed.empty()) << testing::PrintToString(changed);
        // The index is still checked.
        EXPECT_THROW(processor->setParameter(subject.numParameters, values[0], true), std::out_of_range);
        EXPECT_TRUE(allFinite(gatherInBlocks(*processor, makeNoise(2, 16000, 0.3f), 512)));
    }
}

TEST(DormantNonFiniteValues, InputSamplesThatAreNotFiniteCountAsSilence)
{
    Signal<float> clean = makeSine(2, 32000, rate, 0.3f, 300.0f);
    clean += makeNoise(2, 32000, 0.05f);
    struct Bad
    {
        int channel;
        int position;
        float value;
    };
    const Bad bad[] = {{0, 3000, std::numeric_limits<float>::quiet_NaN()},
                       {1, 5000, std::numeric_limits<float>::infinity()},
                       {0, 7000, -std::numeric_limits<float>::infinity()},
                       {1, 9000, 1e30f}};
    Signal<float> dirty = clean.clone();
    for (const Bad& b : bad)
    {
        dirty[b.channel][b.position] = b.value;
        clean[b.channel][b.position] = 0.0f;
    }
    for (const Subject& subject : subjects())
    {
        SCOPED_TRACE(subject.name);
        auto reference = prepared(subject);
        auto processor = prepared(subject);
        const Signal<float> expected = gatherInBlocks(*reference, clean, 512);
        const Signal<float> out = gatherInBlocks(*processor, dirty, 512);
        ASSERT_EQ(out.numSamples, expected.numSamples);
        ASSERT_GT(out.numSamples, 16000);
        EXPECT_TRUE(allFinite(out));
        if (subject.deterministic)
        {
            int differing = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.numSamples; ++i)
                    differing += out[ch][i] == expected[ch][i] ? 0 : 1;
            EXPECT_EQ(differing, 0);
        }
        else // still sound late on, not silenced for good
            EXPECT_GT(spectral_test::rmsOf(out, 0, out.numSamples - 4000, 4000), 1e-4f);
        if (auto* eq = dynamic_cast<FirEqualizer*>(processor.get()); eq != nullptr)
        {
            EXPECT_TRUE(allFinite(eq->getAnalyserSpectrum(0)));
        }
    }
}

TEST(DormantEntryChecks, RatesOutsideTheSupportedRangeAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const Subject& subject : subjects())
    {
        SCOPED_TRACE(subject.name);
        auto processor = subject.make();
        for (const double refused : {9.99, 0.0, -48000.0, std::nan(""), inf, 768000.5, 6.1e6, 1e9})
            EXPECT_FALSE(
                processor->prepare(ChannelConfiguration(2, refused), ChannelConfiguration(2, refused)))
                << refused << " Hz";
        EXPECT_TRUE(processor->prepare(ChannelConfiguration(2, maxSampleRate),
                                       ChannelConfiguration(2, maxSampleRate)));
    }
}

// A block of another channel count than prepared has no place in the prepared filters, frames and queues:
// nothing is returned, and the stream of the prepared layout goes on.
TEST(DormantEntryChecks, BlocksOfAnotherChannelCountReturnNothing)
{
    const Signal<float> stereo = makeNoise(2, 16000, 0.3f);
    for (const Subject& subject : subjects())
    {
        SCOPED_TRACE(subject.name);
        auto processor = prepared(subject);
        gatherInBlocks(*processor, stereo.getSamples(0, 8000), 512);
        for (const int channels : {1, 3, 8})
            EXPECT_EQ(processor->process(makeNoise(channels, 512, 0.3f)).numSamples, 0)
                << channels << " channels";
        const Signal<float> out = gatherInBlocks(*processor, stereo.getSamples(8000, 8000), 512);
        EXPECT_EQ(out.numChannels, 2);
        EXPECT_GT(out.numSamples, 0);
        EXPECT_TRUE(allFinite(out));
    }
}

} // namespace
} // namespace kelm::audio
