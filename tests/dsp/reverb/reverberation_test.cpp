// The reverberation processor: parameters and their rules, set-up and routing decisions, block processing.
#include "dsp/reverb/reverberation.h"

#include "reverb/reverberation_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kelm::audio
{
namespace
{

using test::configuration;
using test::impulse;
using test::peakOf;
using test::speaker;

// ---- Parameters
// ---------------------------------------------------------------------------------------------

TEST(ReverberationParametersTest, DefaultsAfterConstructionInIndexOrder)
{
    // No prepare call comes first: the defaults have to be readable from a processor that was only
    // constructed, with no rebuild pending.
    Reverberation reverb;
    const float expected[] = {0,  -15, 2,   100, 250, 12000, 0, 30, 100,  1, 20, 0, 2,
                              10, 24,  200, 0,   12,  2000,  0, 12, 8000, 6, 0,  0, 0};
    for (int i = 0; i < Reverberation::NumParameters; ++i)
        EXPECT_EQ(reverb.getParameter(i), expected[i]) << Reverberation::rows[static_cast<size_t>(i)].name;
    EXPECT_FALSE(reverb.isEarlyDirty());
    EXPECT_FALSE(reverb.isPostEqDirty());
}

// The indices lie on both sides of the valid 0 to 25: -1 just below, 26 the first one past
// BypassER, and 1000 far out.
TEST(ReverberationParametersTest, BadIndexThrowsBeforeAnythingChanges)
{
    Reverberation reverb;
    for (int index : {-1, 26, 1000})
    {
        float lo = 0, hi = 0;
        EXPECT_THROW(reverb.getParameterRange(index, lo, hi), std::out_of_range);
        EXPECT_THROW(reverb.getParameter(index), std::out_of_range);
        // A plain try block instead of EXPECT_THROW, because the message is compared too.
        // ADD_FAILURE is needed for the case where nothing is thrown, which would otherwise pass
        // unnoticed.
        try
        {
            reverb.setParameter(index, 1.0f, true);
            ADD_FAILURE() << "no throw for " << index;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_EQ(std::string(e.what()), "Parameter index");
        }
    }
    EXPECT_FALSE(reverb.isEarlyDirty());
}

TEST(ReverberationParametersTest, ClampingRoundingAndSwitches)
{
    struct Case
    {
        int index;
        float value;
        float stored;
        // The flags expected right after the set, before an update has had the chance to clear
        // them.
        bool earlyDirty;
        bool postEqDirty;
    };
    // The early flag goes up for values that shape the early responses, the post-equaliser's
    // included, so PostLPCutOff raises both flags. Levels, modulation and switches raise neither,
    // and nor does CutOffFreq, although its 500 is clamped up to 1000.
    const Case cases[] = {
        {Reverberation::ReverbTime, 40.0f, 32.0f, true, false},
        {Reverberation::ModulationRate, 0.0f, 0.1f, false, false},
        {Reverberation::DryLevel, -100.0f, -48.0f, false, false},
        {Reverberation::ERType, 2.4f, 2.0f, true, false}, // 2.4 differs from 2.0: a change, stored rounded
        {Reverberation::ERType, 2.5f, 3.0f, true, false},
        {Reverberation::ERType, 11.0f, 10.0f, true, false},
        {Reverberation::BypassER, 0.5f, 0.0f, false, false}, // the threshold is above 0.5
        {Reverberation::BypassER, 0.5001f, 1.0f, false, false},
        {Reverberation::BypassDrySignal, 7.0f, 1.0f, false, false},
        {Reverberation::RoomSize, 50.0f, 50.0f, true, false},
        {Reverberation::ERLevel, -6.0f, -6.0f, true, false},
        {Reverberation::PostLPCutOff, 30000.0f, 25000.0f, true, true},
        {Reverberation::CutOffFreq, 500.0f, 1000.0f, false, false},
    };
    // One channel each way is enough for the update that ends each case to clear the flags. With
    // no channels they would stay up, and the first case that raises one would spoil those after
    // it.
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(1, test::mappingRate),
                               ChannelConfiguration(1, test::mappingRate)));
    for (const Case& c : cases)
    {
        reverb.setParameter(c.index, c.value, false);
        EXPECT_EQ(reverb.getParameter(c.index), c.stored) << c.index << " " << c.value;
        EXPECT_EQ(reverb.isEarlyDirty(), c.earlyDirty) << c.index << " " << c.value;
        EXPECT_EQ(reverb.isPostEqDirty(), c.postEqDirty) << c.index << " " << c.value;
        // Back to the default, with the rebuilds done, so the next case starts clean.
        reverb.setParameter(c.index, Reverberation::rows[static_cast<size_t>(c.index)].defaultValue, true);
    }
}

// Clamping alone would not do: infinity would become the maximum and would count as on for a
// switch, while NaN fails both comparisons of a clamp and could be stored. The old value has to
// stay, for every index.
TEST(ReverberationParametersTest, NonFiniteValuesAreIgnored)
{
    Reverberation reverb;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (int index = 0; index < Reverberation::NumParameters; ++index)
        for (float value : bad)
        {
            const float before = reverb.getParameter(index);
            reverb.setParameter(index, test::opaque(value), false);
            EXPECT_EQ(reverb.getParameter(index), before) << index;
        }
    EXPECT_FALSE(reverb.isEarlyDirty());
    EXPECT_FALSE(reverb.isPostEqDirty());
    // The line gains stay finite, and so does the output.
    for (int line = 0; line < Reverberation::numLines; ++line)
        EXPECT_TRUE(std::isfinite(reverb.getLineGain(line)));
    // A single bad sample is enough to fail this, since peakOf returns NaN as soon as it meets
    // one.
    const Signal<float> out = reverb.process(impulse(1, 512));
    EXPECT_TRUE(std::isfinite(peakOf(out)));
}

// The first call changes the value and leaves both rebuilds pending. The second brings the same
// 3.0, so an early return for an unchanged value would leave the flags up; they must be cleared
// because the caller asked for an update.
TEST(ReverberationParametersTest, UpdateNowRunsUpdateAlsoForAnUnchangedValue)
{
    Reverberation reverb;
    reverb.setParameter(Reverberation::PostHSGain, 3.0f, false);
    EXPECT_TRUE(reverb.isEarlyDirty());
    EXPECT_TRUE(reverb.isPostEqDirty());
    reverb.setParameter(Reverberation::PostHSGain, 3.0f, true);
    EXPECT_FALSE(reverb.isEarlyDirty());
    EXPECT_FALSE(reverb.isPostEqDirty());
    EXPECT_EQ(reverb.getParameter(Reverberation::PostHSGain), 3.0f);
}

// Zero channels is a layout that prepare accepts, but there are no responses to build for it. The
// flag has to survive the requested update, so that the change is still known to be outstanding.
TEST(ReverberationParametersTest, UpdateWithoutChannelsKeepsTheFlags)
{
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(0, 48000.0), ChannelConfiguration(0, 48000.0)));
    reverb.setParameter(Reverberation::ERLevel, -3.0f, true);
    EXPECT_TRUE(reverb.isEarlyDirty());
}

TEST(ReverberationParametersTest, PreDelaySetsTargetAndMaximumAtTheInputRate)
{
    Reverberation reverb;
    reverb.blockSize = 512;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, 44100.0), ChannelConfiguration(2, 44100.0)));
    reverb.setParameter(Reverberation::PreDelay, 10.5f, false);
    EXPECT_EQ(reverb.getPreDelayTarget(), 463); // int(10.5 x 44100 / 1000) = int(463.05)
    // The maximum comes from the parameter's upper limit and not from the value set: 500 ms x
    // 44100 / 1000 = 22050 samples.
    EXPECT_EQ(reverb.getPreDelayMaximum(), 22050);
}

// ---- Set-up
// -------------------------------------------------------------------------------------------------

TEST(ReverberationPrepareTest, RoutingDecisions)
{
    struct Case
    {
        ChannelConfiguration input, output;
        bool mapChannels;
        int reverbChannels;
    };
    // In these rows mapping is on exactly where the reverb's channel count differs from the
    // input's or the output's. Six in and six out still map, because the reverb runs four
    // channels; two in and two out run straight through.
    const Case cases[] = {
        {ChannelConfiguration(2, test::mappingRate), ChannelConfiguration(2, test::mappingRate), false, 2},
        {ChannelConfiguration(1, test::mappingRate), ChannelConfiguration(2, test::mappingRate), true, 2},
        {ChannelConfiguration(2, test::mappingRate), ChannelConfiguration(6, test::mappingRate), true, 4},
        {ChannelConfiguration(6, test::mappingRate), ChannelConfiguration(6, test::mappingRate), true, 4},
        {ChannelConfiguration(1, test::mappingRate), ChannelConfiguration(1, test::mappingRate), false, 1},
    };
    // One processor goes through all the layouts, so each prepare also has to replace the routing
    // left by the one before: the last row must switch mapping off again after three that had it
    // on.
    Reverberation reverb;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(reverb.prepare(c.input, c.output));
        EXPECT_EQ(reverb.isMappingChannels(), c.mapChannels)
            << c.input.numChannels << "," << c.output.numChannels;
        EXPECT_EQ(reverb.getNumReverbChannels(), c.reverbChannels)
            << c.input.numChannels << "," << c.output.numChannels;
    }
}

TEST(ReverberationPrepareTest, MismatchedRatesAreRefusedAndChangeNothing)
{
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, 48000), ChannelConfiguration(2, 48000)));
    // The refusal must come before anything is stored. The checks below look at the configuration,
    // the channel count and a delay line's length, which would show a prepare that gave up
    // halfway.
    EXPECT_FALSE(reverb.prepare(ChannelConfiguration(2, 44100), ChannelConfiguration(2, 48000)));
    EXPECT_EQ(reverb.inputConfiguration.sampleRate, 48000.0);
    EXPECT_EQ(reverb.getNumReverbChannels(), 2);
    EXPECT_EQ(reverb.getLineLength(0, 0), 3520);
}

// Below 10 Hz the post equaliser has no filters, and far above 768 kHz the set-up would take gigabytes: such
// rates, and rates that are not finite, are refused like mismatched ones, and the processor runs on in the
// configuration it had. 10 Hz itself runs.
TEST(ReverberationPrepareTest, RatesOutsideTenHertzTo768KilohertzOrNotFiniteAreRefused)
{
    Reverberation reverb;
    reverb.blockSize = 64;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, 48000), ChannelConfiguration(2, 48000)));
    // 9.99 and 768000.5 lie just outside the two limits. NaN compares false with everything, so a
    // check of the form "below 10 or above 768000" would let it through; it needs a test of its
    // own or a condition that is true only for good rates.
    for (double rate : {9.99, 1.0, 0.0, -48000.0, std::nan(""), HUGE_VAL, 768000.5, 6.1e6, 1e9})
    {
        EXPECT_FALSE(reverb.prepare(ChannelConfiguration(2, rate), ChannelConfiguration(2, rate))) << rate;
        EXPECT_EQ(reverb.inputConfiguration.sampleRate, 48000.0) << rate;
    }
    EXPECT_TRUE(std::isfinite(test::peakOf(reverb.process(Signal<float>(2, 64, 0.5f)))));
    // A host that goes on with the refused layout's channel count gets silence in the prepared layout.
    ASSERT_FALSE(reverb.prepare(ChannelConfiguration(4, 5.0), ChannelConfiguration(4, 5.0)));
    // The block has the four channels of the refused layout while the processor still has two, so
    // the output's channel count must come from the prepared layout and not from the block.
    const Signal<float> refused = reverb.process(Signal<float>(4, 64, 0.5f));
    EXPECT_EQ(refused.numChannels, 2);
    EXPECT_EQ(test::peakOf(refused), 0.0f);

    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, 10.0), ChannelConfiguration(2, 10.0)));
    // At 10 Hz a block of 64 samples lasts 6.4 s, so four blocks cover 25.6 s, many times the
    // default ReverbTime of 2 s.
    for (int b = 0; b < 4; ++b)
    {
        const Signal<float> out = reverb.process(Signal<float>(2, 64, 0.5f));
        EXPECT_EQ(out.numChannels, 2);
        EXPECT_TRUE(std::isfinite(test::peakOf(out)));
    }
}

// Shorter blocks than prepared run the prepared partitioning; only a longer block re-partitions.
TEST(ReverberationPrepareTest, ConvolverBlockSizeFollowsTheHostThenLongerBlocks)
{
    Reverberation reverb;
    // -1 stands for no partitioning yet: there is none until prepare has run.
    EXPECT_EQ(reverb.getConvolverBlockSize(), -1);
    // Set before prepare, which takes the partition size from it.
    reverb.blockSize = 512;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, 48000), ChannelConfiguration(2, 48000)));
    EXPECT_EQ(reverb.getConvolverBlockSize(), 512);
    // 256 and 441 both fit into the prepared 512, one a power of two and the other not; neither
    // may cause a new partitioning.
    reverb.process(Signal<float>(2, 256, 0.1f));
    reverb.process(Signal<float>(2, 441, 0.1f));
    EXPECT_EQ(reverb.getConvolverBlockSize(), 512);
    reverb.process(Signal<float>(2, 1000, 0.1f)); // not a power of two: the direct-head layout
    // The longer block's own length is used, not rounded up to 1024.
    EXPECT_EQ(reverb.getConvolverBlockSize(), 1000);
}

} // namespace
} // namespace kelm::audio
