// Routing by speaker position: dry path, send, return and stereo spread.
#include "dsp/reverb/reverberation.h"

#include "reverb/reverberation_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace kelm::audio
{
namespace
{

using test::configuration;
using test::impulse;
using test::peakOfChannel;
using test::speaker;

// Input channel ch carries the constant ch + 1, so every output shows where it came from.
Signal<float> labelled(int numChannels, int numSamples)
{
    Signal<float> s(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_fill_f32(static_cast<float>(ch + 1), s[ch], numSamples);
    return s;
}

TEST(ChannelMappingTest, MonoIntoFivePointOne)
{
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(configuration({speaker(0, 1, monoSpeaker)}, test::mappingRate),
                               ChannelConfiguration(6, test::mappingRate)));
    const Signal<float> in = labelled(1, 8);
    const Signal<float> dry = reverb.getRouting().mapDryToOutput(in);
    const float expectedDry[] = {1, 1, 0, 0, 0, 0}; // L and R at full level only
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ(dry[o][3], expectedDry[o]) << o;

    const Signal<float> send = reverb.getRouting().mixToReverbChannels(in);
    ASSERT_EQ(send.numChannels, 4);
    EXPECT_NEAR(send[0][0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(send[1][0], std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(send[2][0], 0.0f);
    EXPECT_EQ(send[3][0], 0.0f);
}

TEST(ChannelMappingTest, StereoIntoSixChannels)
{
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, test::mappingRate),
                               ChannelConfiguration(6, test::mappingRate)));
    const Signal<float> dry = reverb.getRouting().mapDryToOutput(labelled(2, 8));
    const float expectedDry[] = {1, 2, 0, 0, 0, 0};
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ(dry[o][0], expectedDry[o]) << o;

    // The return of reverb channel k alone: L <- 0, R <- 1, C <- 0 and 1, LFE silent, Ls <- 2, Rs <- 3.
    const float c = std::sqrt(0.5f);
    const float expected[4][6] = {
        {1, 0, c, 0, 0, 0}, {0, 1, c, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    for (int k = 0; k < 4; ++k)
    {
        const Signal<float> back = reverb.getRouting().mixFromReverbChannels(impulse(4, 4, 0, {k}));
        ASSERT_EQ(back.numChannels, 6);
        for (int o = 0; o < 6; ++o)
            EXPECT_NEAR(back[o][0], expected[k][o], 1e-6f) << k << "->" << o;
    }
}

TEST(ChannelMappingTest, PanningWeightsOfTheSurroundSpeakers)
{
    Reverberation reverb;
    const auto out = configuration(
        {speaker(-1, 1), speaker(1, 1), speaker(0, 1), speaker(-1, -1), speaker(1, -1), speaker(-1, 0)});
    ASSERT_TRUE(reverb.prepare(out, out));
    const Signal<float> send = reverb.getRouting().mixToReverbChannels(impulse(6, 2, 0, {5})); // Sl alone
    const float c = std::sqrt(0.5f);
    EXPECT_NEAR(send[0][0], c, 1e-6f);
    EXPECT_EQ(send[1][0], 0.0f);
    EXPECT_NEAR(send[2][0], c, 1e-6f);
    EXPECT_EQ(send[3][0], 0.0f);
}

TEST(ChannelMappingTest, UnrecognisedAndLfeInputsTakeNoPart)
{
    Reverberation reverb;
    const auto in = configuration(
        {speaker(0, 0, unrecognisedSpeaker), speaker(0, 0, lfeSpeaker), speaker(1, 1)}, test::mappingRate);
    ASSERT_TRUE(reverb.prepare(in, ChannelConfiguration(6, test::mappingRate)));
    const Signal<float> in0 = impulse(3, 4, 0, {0});
    EXPECT_EQ(peakOfChannel(reverb.getRouting().mixToReverbChannels(in0), 0) +
                  peakOfChannel(reverb.getRouting().mixToReverbChannels(in0), 1),
              0.0f);
    const Signal<float> dry0 = reverb.getRouting().mapDryToOutput(in0);
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ(peakOfChannel(dry0, o), 0.0f);
    // The LFE input reaches the LFE output dry, and sends nothing.
    const Signal<float> in1 = impulse(3, 4, 0, {1});
    EXPECT_EQ(reverb.getRouting().mapDryToOutput(in1)[3][0], 1.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(reverb.getRouting().mixToReverbChannels(in1)[k][0], 0.0f);
}

// A one-channel input into two to four outputs is mono, whatever the host calls its speaker: the dry signal
// reaches the front left and right outputs (a centre speaker would match none of them).
TEST(ChannelMappingTest, MonoInputReachesFrontLeftAndRightWhateverItsName)
{
    Reverberation reverb;
    for (int outputs : {2, 3, 4})
        for (const SpeakerPosition& named :
             {speaker(0, 1), speaker(0, 0, unrecognisedSpeaker), speaker(0, 1, monoSpeaker)})
        {
            ASSERT_TRUE(reverb.prepare(configuration({named}, test::mappingRate),
                                       ChannelConfiguration(outputs, test::mappingRate)));
            const Signal<float> dry = reverb.getRouting().mapDryToOutput(labelled(1, 4));
            EXPECT_EQ(dry[0][0], 1.0f) << outputs << " kind " << named.kind;
            EXPECT_EQ(dry[1][0], 1.0f) << outputs << " kind " << named.kind;
            for (int o = 2; o < outputs; ++o)
                EXPECT_EQ(dry[o][0], 0.0f) << outputs;
        }
}

TEST(ChannelMappingTest, StereoSpread)
{
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, test::mappingRate),
                               ChannelConfiguration(2, test::mappingRate)));
    const Signal<float> wet = labelled(2, 4); // a = 1, b = 2
    const float mid = 3.0f / std::sqrt(2.0f);
    const Signal<float> narrow = reverb.getRouting().applyStereoSpread(wet, 0.0f);
    EXPECT_NEAR(narrow[0][0], mid, 1e-6f);
    EXPECT_NEAR(narrow[1][0], mid, 1e-6f);
    const Signal<float> half = reverb.getRouting().applyStereoSpread(wet, 0.5f);
    EXPECT_NEAR(half[0][0], 0.5f * 1.0f + 0.5f * mid, 1e-6f);
    EXPECT_NEAR(half[1][0], 0.5f * 2.0f + 0.5f * mid, 1e-6f);

    // Six channels: the LFE passes unchanged, the other five carry their sum / sqrt(6).
    Reverberation surround;
    ASSERT_TRUE(surround.prepare(ChannelConfiguration(6, test::mappingRate),
                                 ChannelConfiguration(6, test::mappingRate)));
    const Signal<float> six = surround.getRouting().applyStereoSpread(labelled(6, 4), 0.0f);
    const float sum = 1 + 2 + 3 + 5 + 6;
    for (int o = 0; o < 6; ++o)
        EXPECT_NEAR(six[o][0], o == 3 ? 4.0f : sum / std::sqrt(6.0f), 1e-5f) << o;
}

TEST(ChannelMappingTest, WithoutMappingTheInputIsTheDrySignal)
{
    Reverberation reverb;
    ASSERT_TRUE(reverb.prepare(ChannelConfiguration(2, test::mappingRate),
                               ChannelConfiguration(2, test::mappingRate)));
    ASSERT_FALSE(reverb.isMappingChannels());
    const Signal<float> in = labelled(2, 4);
    EXPECT_EQ(reverb.getRouting().mapDryToOutput(in).data, in.data); // shared, not copied
}

// The 36 channel configurations {inputs, outputs}, each side in the default layout of its count:
//   1 C | 2 L R | 3 L R LFE | 4 L R Ls Rs | 5 L R C Ls Rs | 6 L R C LFE Ls Rs | 7 L R C Ls Rs Sl Sr |
//   8 L R C LFE Ls Rs Sl Sr.
// dry: for each output, the input whose signal it carries (the input speaker equal to it; a mono input
// reaches L and R when there is no centre output), '.' for none. The wet signal, early reflections and late
// tail alike, joins every input that is not an LFE with every output that is not an LFE.
struct RoutingRow
{
    int inputs;
    int outputs;
    const char* dry;
};

constexpr RoutingRow routingTable[] = {
    {2, 2, "01"},       {1, 1, "0"},        {6, 6, "012345"},   {8, 8, "01234567"}, {4, 4, "0123"},
    {3, 3, "012"},      {5, 5, "01234"},    {7, 7, "0123456"},  {1, 2, "00"},       {1, 3, "00."},
    {2, 3, "01."},      {1, 4, "00.."},     {2, 4, "01.."},     {3, 4, "01.."},     {1, 5, "..0.."},
    {2, 5, "01..."},    {3, 5, "01..."},    {4, 5, "01.23"},    {1, 6, "..0..."},   {2, 6, "01...."},
    {3, 6, "01.2.."},   {4, 6, "01..23"},   {5, 6, "012.34"},   {1, 7, "..0...."},  {2, 7, "01....."},
    {3, 7, "01....."},  {4, 7, "01.23.."},  {5, 7, "01234.."},  {6, 7, "01245.."},  {1, 8, "..0....."},
    {2, 8, "01......"}, {3, 8, "01.2...."}, {4, 8, "01..23.."}, {5, 8, "012.34.."}, {6, 8, "012345.."},
    {7, 8, "012.3456"},
};

// The LFE channel of each default layout, or -1.
int lfeOf(int count)
{
    return count == 3 ? 2 : count == 6 || count == 8 ? 3 : -1;
}

// Energy per output of the wet signal alone (early reflections or late tail, the other bypassed) for a unit
// impulse in one input channel, from a reset processor.
std::vector<double> wetEnergy(Reverberation& reverb, int input, bool early, int numBlocks)
{
    reverb.setParameter(Reverberation::BypassER, early ? 0.0f : 1.0f, true);
    reverb.setParameter(Reverberation::BypassLateReverb, early ? 1.0f : 0.0f, true);
    reverb.reset();
    const int numInputs = reverb.inputConfiguration.numChannels;
    std::vector<double> energy(static_cast<size_t>(reverb.outputConfiguration.numChannels), 0.0);
    for (int b = 0; b < numBlocks; ++b)
    {
        const Signal<float> out = reverb.process(b == 0 ? impulse(numInputs, 512, 0, {input})
                                                        : Signal<float>(numInputs, 512, 0.0f));
        for (int o = 0; o < out.numChannels; ++o)
            for (int i = 0; i < out.numSamples; ++i)
                energy[static_cast<size_t>(o)] += static_cast<double>(out[o][i]) * out[o][i];
    }
    return energy;
}

TEST(ChannelMappingTest, WhichInputReachesWhichOutputInEveryConfiguration)
{
    ASSERT_EQ(std::size(routingTable), 36u);
    // One processor prepared anew for each configuration (constructing one prepares it at 48 kHz).
    Reverberation reverb;
    reverb.blockSize = 512;
    for (const RoutingRow& row : routingTable)
    {
        const std::string name = std::to_string(row.inputs) + "," + std::to_string(row.outputs);
        ASSERT_TRUE(reverb.prepare(ChannelConfiguration(row.inputs, test::mappingRate),
                                   ChannelConfiguration(row.outputs, test::mappingRate)));

        // Dry alone: every input at once, labelled, at 0 dB.
        reverb.setParameter(Reverberation::BypassDrySignal, 0.0f, true);
        reverb.setParameter(Reverberation::BypassER, 1.0f, true);
        reverb.setParameter(Reverberation::BypassLateReverb, 1.0f, true);
        const Signal<float> dry = reverb.process(labelled(row.inputs, 512));
        ASSERT_EQ(dry.numChannels, row.outputs) << name;
        for (int o = 0; o < row.outputs; ++o)
        {
            const char source = row.dry[o];
            const float expected = source == '.' ? 0.0f : static_cast<float>(source - '0' + 1);
            EXPECT_EQ(dry[o][100], expected) << name << " dry output " << o;
        }

        // Wet alone, each path and each input on its own.
        reverb.setParameter(Reverberation::BypassDrySignal, 1.0f, true);
        for (bool early : {true, false})
            for (int in = 0; in < row.inputs; ++in)
            {
                const std::vector<double> energy = wetEnergy(reverb, in, early, early ? 3 : 8);
                for (int o = 0; o < row.outputs; ++o)
                {
                    const bool reaches = in != lfeOf(row.inputs) && o != lfeOf(row.outputs);
                    const double e = energy[static_cast<size_t>(o)];
                    if (reaches)
                        EXPECT_GT(e, 1e-9) << name << (early ? " early " : " late ") << in << " -> " << o;
                    else
                        EXPECT_EQ(e, 0.0) << name << (early ? " early " : " late ") << in << " -> " << o;
                }
            }
    }
}

} // namespace
} // namespace kelm::audio
