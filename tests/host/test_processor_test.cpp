// The project's own VST2-wrapped test processor, loaded through the host: what the host sees, the channel
// layouts it negotiates, the exact bits it computes and its state chunk.
#include "host_support.h"

#include "layout.h"
#include "render.h"
#include "report.h"
#include "state.h"
#include "vst2_access.h"

#include <cstring>

namespace kelm::hosttest
{
namespace
{

// Each test gets a freshly loaded instance from the base fixture, so parameter, program and layout
// changes do not leak between tests. The rendering tests compare against expected() bit for bit.
class TestProcessorTest : public LoadedModuleTest
{
  protected:
    TestProcessorTest() : LoadedModuleTest(KQ_TEST_PROCESSOR_PATH) {}

    // Output channel c = input channel (c mod inputs) * (gain * (c + 1) * sign): the processor's documented
    // rule.
    static juce::AudioBuffer<float> expected(const juce::AudioBuffer<float>& input, int outputs, float gain,
                                             bool invert)
    {
        juce::AudioBuffer<float> out(outputs, input.getNumSamples());
        const float sign = invert ? -1.0f : 1.0f;
        for (int c = 0; c < outputs; ++c)
        {
            // The factor is computed first and then applied in a single multiplication per sample;
            // another grouping could round differently and break the bit comparison. With gain
            // 0.375 and invert, channel 1 gets 0.375 * 2 * -1 = -0.75.
            const float factor = gain * static_cast<float>(c + 1) * sign;
            // The modulo spreads few inputs over more outputs: with one input, c % 1 is 0, so both
            // outputs of the mono to stereo layout read the same channel.
            for (int n = 0; n < input.getNumSamples(); ++n)
                out.setSample(c, n, input.getSample(c % input.getNumChannels(), n) * factor);
        }
        return out;
    }
};

TEST_F(TestProcessorTest, IdentityAsTheHostSeesIt)
{
    EXPECT_EQ(effect->magic, 0x56737450); // 'VstP'
    EXPECT_EQ(host::fourCharCode(effect->uniqueID), "KqTp");
    // One version number per byte: 1, 2 and 3.
    EXPECT_EQ(effect->version, 0x10203);
    EXPECT_EQ(host::dispatch(*effect, Vst2::effGetPlugCategory), Vst2::kPlugCategEffect);
    EXPECT_EQ(host::dispatch(*effect, Vst2::effGetVstVersion), kVstVersion);
    EXPECT_NE(effect->flags & Vst2::effFlagsCanReplacing, 0);
    EXPECT_NE(effect->flags & Vst2::effFlagsProgramChunks, 0);
    // Both bits are masked together, so the result is zero only when neither an editor nor a synth
    // is declared.
    EXPECT_EQ(effect->flags & (Vst2::effFlagsHasEditor | Vst2::effFlagsIsSynth), 0);
    // The pin counts a JUCE plug-in declares are the most its layouts use.
    EXPECT_EQ(effect->numInputs, 8);
    EXPECT_EQ(effect->numOutputs, 8);
    EXPECT_EQ(effect->numParams, 2);

    const auto report = host::describePlugin(*plugin);
    EXPECT_TRUE(report.contains("effect name: KQ Test Processor\n")) << report;
    EXPECT_TRUE(report.contains("vendor string: Kelm\n")) << report;
    EXPECT_TRUE(report.contains("category: 1 (effect)\n")) << report;
    // The parameter lines are matched without a line end, unlike the others, so further text after
    // the value does not fail them.
    EXPECT_TRUE(report.contains("  0: \"Gain\" value 0.500000 text \"0.5000000\"")) << report;
    EXPECT_TRUE(report.contains("  1: \"Invert\" value 0.000000 text \"Off\"")) << report;
    EXPECT_TRUE(report.contains("programs: 2 (current 0)\n  0: \"Half\"\n  1: \"Eighth\"\n")) << report;
}

// Values are set through the JUCE instance and read back through the raw effect, which shows that
// they crossed the module boundary.
TEST_F(TestProcessorTest, ParametersAndProgramsReachTheProcessor)
{
    auto& parameters = plugin->getParameters();
    parameters[1]->setValue(1.0f);
    EXPECT_EQ(parameters[1]->getCurrentValueAsText(), "On");
    EXPECT_EQ(effect->getParameter(effect, 1), 1.0f);

    plugin->setCurrentProgram(1);
    EXPECT_EQ(plugin->getCurrentProgram(), 1);
    // Selecting program 1 also sets the gain. 0.125 is a power of two and exact in a float, so
    // plain equality holds.
    EXPECT_EQ(effect->getParameter(effect, 0), 0.125f);
}

// The channel counts to ask for, and the speaker arrangement type the plug-in must then report for
// each side.
struct LayoutCase
{
    int inputs;
    int outputs;
    int inputType;
    int outputType;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so it
// must stay in the namespace of LayoutCase.
void PrintTo(const LayoutCase& layout, std::ostream* os)
{
    *os << "{" << layout.inputs << "," << layout.outputs << "}";
}

// A class of its own, so that the plain tests of the base fixture run once and not once per
// layout.
class TestProcessorLayouts : public TestProcessorTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// Each accepted layout is confirmed by effGetSpeakerArrangement and then processes to the expected bits, with
// a block size that does not divide the length (so a short last block is in the run too).
TEST_P(TestProcessorLayouts, NegotiatedThroughSpeakerArrangementsAndProcessedExactly)
{
    const auto layout = GetParam();
    const auto outcome = host::negotiateLayout(*plugin, layout.inputs, layout.outputs);
    // Fatal checks: without the layout in force, the channel counts and the rendering below would
    // mean nothing.
    ASSERT_TRUE(outcome.offered);
    ASSERT_TRUE(outcome.confirmed);
    ASSERT_TRUE(outcome.applied);
    EXPECT_EQ(outcome.reported.inputType, layout.inputType);
    EXPECT_EQ(outcome.reported.outputType, layout.outputType);
    EXPECT_EQ(plugin->getTotalNumInputChannels(), layout.inputs);
    EXPECT_EQ(plugin->getTotalNumOutputChannels(), layout.outputs);

    plugin->getParameters()[0]->setValue(0.375f);
    plugin->getParameters()[1]->setValue(1.0f);
    constexpr int kBlock = 100;
    plugin->prepareToPlay(kSampleRate, kBlock);
    // 1037 samples in blocks of 100 make ten full blocks and a last one of 37.
    const auto input = noise(layout.inputs, 1000 + 37, 1234u);
    const auto output = host::renderThrough(*plugin, input, input.getNumSamples(), kBlock);
    plugin->releaseResources();

    // With eight outputs the last factor is 0.375 * 8 * -1 = -3, so samples leave [-1, 1] and a
    // match also shows that nothing is clipped.
    EXPECT_TRUE(sameBits(output, expected(input, layout.outputs, 0.375f, true)));
}

// The generator builds names such as "1in2out"; they must be unique and free of punctuation, so a
// second case with the same channel counts needs another scheme.
INSTANTIATE_TEST_SUITE_P(
    Accepted, TestProcessorLayouts,
    ::testing::Values(LayoutCase{1, 2, Vst2::kSpeakerArrMono, Vst2::kSpeakerArrStereo},
                      LayoutCase{2, 2, Vst2::kSpeakerArrStereo, Vst2::kSpeakerArrStereo},
                      LayoutCase{6, 6, Vst2::kSpeakerArr51, Vst2::kSpeakerArr51},
                      LayoutCase{8, 8, Vst2::kSpeakerArr71Music, Vst2::kSpeakerArr71Music}),
    [](const auto& info)
    { return std::to_string(info.param.inputs) + "in" + std::to_string(info.param.outputs) + "out"; });

// A pair the processor does not list is refused, and the layout it had stays in force.
TEST_F(TestProcessorTest, RefusedLayoutsLeaveTheCurrentOne)
{
    // Six in and six out differs from each refused pair in at least one count, so a layout wrongly
    // taken over would show.
    ASSERT_TRUE(host::negotiateLayout(*plugin, 6, 6).applied);
    // Naming std::pair once fixes the element type of the list; the bare braces after it convert
    // to that type.
    for (const auto& [inputs, outputs] : {std::pair{2, 1}, {3, 3}, {8, 6}, {2, 8}})
    {
        SCOPED_TRACE(testing::Message() << inputs << "," << outputs);
        const auto outcome = host::negotiateLayout(*plugin, inputs, outputs);
        EXPECT_FALSE(outcome.offered);
        EXPECT_FALSE(outcome.applied);
        EXPECT_EQ(outcome.reported.inputChannels, 6);
        EXPECT_EQ(outcome.reported.outputChannels, 6);
        EXPECT_EQ(plugin->getTotalNumOutputChannels(), 6);
    }
}

// The chunk saved by one instance restores another: same parameters, same program, same output bits.
TEST_F(TestProcessorTest, StateChunkRoundTrip)
{
    // The program comes first because selecting it sets the gain to 0.125 and would overwrite the
    // 0.8125 set next.
    plugin->setCurrentProgram(1);
    plugin->getParameters()[0]->setValue(0.8125f);
    plugin->getParameters()[1]->setValue(1.0f);

    juce::MemoryBlock chunk;
    ASSERT_TRUE(host::usesStateChunks(*plugin));
    ASSERT_TRUE(host::saveState(*plugin, chunk));
    // The size is checked fatally before the comparison below reads the first four bytes.
    ASSERT_EQ(chunk.getSize(), 20u);
    EXPECT_EQ(std::memcmp(chunk.getData(), "KQTP", 4), 0);

    // A new instance starts at program 0 with gain 0.5 and invert off, so the values checked below
    // can only come from the chunk.
    auto restored = load(KQ_TEST_PROCESSOR_PATH);
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(host::loadState(*restored, chunk));
    EXPECT_EQ(restored->getCurrentProgram(), 1);
    // This is the edited gain, not the 0.125 of program 1: restoring the program must not override
    // the saved parameters.
    EXPECT_EQ(restored->getParameters()[0]->getValue(), 0.8125f);
    EXPECT_EQ(restored->getParameters()[1]->getValue(), 1.0f);

    const auto input = noise(2, 777, 99u);
    juce::AudioBuffer<float> outputs[2];
    juce::AudioPluginInstance* instances[2] = {plugin.get(), restored.get()};
    for (int i = 0; i < 2; ++i)
    {
        instances[i]->prepareToPlay(kSampleRate, kBlockSize);
        outputs[i] = host::renderThrough(*instances[i], input, input.getNumSamples(), kBlockSize);
        instances[i]->releaseResources();
    }
    EXPECT_TRUE(sameBits(outputs[0], outputs[1]));
    // Two instances could agree and both be wrong, so one is also held against the rule itself,
    // with factors -0.8125 and -1.625.
    EXPECT_TRUE(sameBits(outputs[1], expected(input, 2, 0.8125f, true)));
}

} // namespace
} // namespace kelm::hosttest
