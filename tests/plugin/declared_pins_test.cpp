// The module's declared pins as a host uses them: a buffer for every pin on every call, with or without a
// speaker arrangement announced first. Every declared output must be written on every call; without an
// arrangement every pin is processed (default speaker layouts), and after a negotiated layout the outputs
// beyond it are silent while the processed ones are what the layout renders through the host.
#include "host_support.h"

#include "direct_render.h"
#include "layout.h"
#include "render.h"
#include "vst2_access.h"

#include <array>
#include <vector>

namespace kelm::hosttest
{
namespace
{

using host::dispatch;

constexpr int kBypassLateReverb = 24;
constexpr int kBypassER = 25;
constexpr int kPins = 8;

// Renders compared bit for bit come from instances loaded for them: the engine's modulation runs on from one
// render to the next within an instance.
std::unique_ptr<juce::AudioPluginInstance> freshInstance()
{
    return load(QUELLARIN_MODULE_PATH);
}

host::DirectRender renderDirect(juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                int samples)
{
    return host::renderDirect(*host::effectOf(instance), input, samples,
                              host::BlockLengths::constant(kBlockSize), kSampleRate);
}

// The render of a host that announces its buses (JUCE's host sends them before it prepares).
juce::AudioBuffer<float> renderAnnounced(juce::AudioPluginInstance& instance,
                                         const juce::AudioBuffer<float>& input, int samples)
{
    instance.prepareToPlay(kSampleRate, kBlockSize);
    auto output = host::renderThrough(instance, input, samples, kBlockSize);
    instance.releaseResources();
    return output;
}

void expectEveryOutputWritten(const host::DirectRender& render)
{
    ASSERT_EQ(render.unwrittenBlocks.size(), static_cast<size_t>(kPins));
    EXPECT_EQ(host::describeUnwritten(render), "every declared output written in every block");
}

class DeclaredPins : public LoadedModuleTest
{
  protected:
    DeclaredPins() : LoadedModuleTest(QUELLARIN_MODULE_PATH) {}
};

juce::AudioBuffer<float> firstChannels(const juce::AudioBuffer<float>& audio, int channels)
{
    juce::AudioBuffer<float> part(channels, audio.getNumSamples());
    for (int c = 0; c < channels; ++c)
        part.copyFrom(c, 0, audio, c, 0, audio.getNumSamples());
    return part;
}

// A host that never announces an arrangement: all eight pins are processed, each input on its own output
// when only the dry path runs, and the whole render is that of eight channels without speaker names (the
// default speaker layouts), as a host that announces eight unnamed channels gets it.
TEST_F(DeclaredPins, WithoutAnArrangementEveryPinIsProcessed)
{
    ASSERT_EQ(effect->numInputs, kPins);
    ASSERT_EQ(effect->numOutputs, kPins);
    host::ArrangementPair reported;
    ASSERT_TRUE(host::querySpeakerArrangement(*effect, reported));
    EXPECT_EQ(reported.inputChannels, kPins);
    EXPECT_EQ(reported.outputChannels, kPins);
    EXPECT_EQ(reported.inputType, Vst2::kSpeakerArrUserDefined);

    // Input c carries one impulse at sample 16 c.
    const int samples = 2 * kBlockSize;
    juce::AudioBuffer<float> impulses(kPins, samples);
    impulses.clear();
    for (int c = 0; c < kPins; ++c)
        impulses.setSample(c, 16 * c, 1.0f);
    effect->setParameter(effect, kBypassLateReverb, 1.0f);
    effect->setParameter(effect, kBypassER, 1.0f);
    const auto dry = renderDirect(*plugin, impulses, samples);
    expectEveryOutputWritten(dry);
    for (int c = 0; c < kPins; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_NEAR(dry.output.getSample(c, 16 * c), 1.0f, 1e-6f);
        EXPECT_NEAR(dry.output.getMagnitude(c, 0, samples), 1.0f, 1e-6f);
    }

    const auto input = noise(kPins, 8 * kBlockSize, 3u);
    const int length = 16 * kBlockSize;
    auto unannounced = freshInstance();
    ASSERT_NE(unannounced, nullptr);
    const auto wet = renderDirect(*unannounced, input, length);
    expectEveryOutputWritten(wet);
    EXPECT_TRUE(allFinite(wet.output));
    for (int c = 0; c < kPins; ++c)
        EXPECT_GT(wet.output.getMagnitude(c, samples, length - samples), 0.0f) << "output " << c + 1;

    auto announced = freshInstance();
    ASSERT_NE(announced, nullptr);
    auto layout = announced->getBusesLayout();
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(kPins);
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(kPins);
    ASSERT_TRUE(announced->setBusesLayout(layout));
    EXPECT_TRUE(sameBits(wet.output, renderAnnounced(*announced, input, length)));
}

// After a negotiated layout the host still hands over eight outputs: those beyond the layout are silence on
// every call, the others are bit for bit what the layout renders through the host (for stereo: the render
// every announcing host gets).
TEST_F(DeclaredPins, NegotiatedLayoutsSilenceTheOtherOutputs)
{
    const auto input = noise(kPins, 6 * kBlockSize, 5u);
    const int length = 12 * kBlockSize;
    for (const auto& [inputs, outputs] : std::array<std::array<int, 2>, 3>{{{2, 2}, {1, 4}, {6, 6}}})
    {
        SCOPED_TRACE(testing::Message() << "{" << inputs << "," << outputs << "}");
        auto unannounced = freshInstance();
        ASSERT_NE(unannounced, nullptr);
        ASSERT_TRUE(host::offerSpeakerArrangement(*host::effectOf(*unannounced), inputs, outputs));
        const auto direct = renderDirect(*unannounced, input, length);
        expectEveryOutputWritten(direct);
        for (int c = outputs; c < kPins; ++c)
            EXPECT_EQ(direct.output.getMagnitude(c, 0, length), 0.0f) << "output " << c + 1;

        auto announced = freshInstance();
        ASSERT_NE(announced, nullptr);
        ASSERT_TRUE(host::negotiateLayout(*announced, inputs, outputs).applied);
        const auto rendered = renderAnnounced(*announced, input, length);
        ASSERT_EQ(rendered.getNumChannels(), outputs);
        EXPECT_GT(rendered.getMagnitude(0, 0, length), 0.0f);
        EXPECT_TRUE(sameBits(firstChannels(direct.output, outputs), rendered));
    }
}

// One processing call, after a negotiated stereo layout, on buffers a host arranges itself: `outputs[c]` is
// an index into the buffers, inputs use buffers 0..7 and hold noise, every buffer holds 0.5 before the call.
// Each call runs on an instance of its own, so all start from the same state.
std::vector<std::vector<float>> processStereoOnce(int bufferCount, const std::array<int, kPins>& outputs)
{
    std::vector<std::vector<float>> buffers(static_cast<size_t>(bufferCount),
                                            std::vector<float>(static_cast<size_t>(kBlockSize), 0.5f));
    auto instance = freshInstance();
    auto* effect = instance != nullptr ? host::effectOf(*instance) : nullptr;
    EXPECT_NE(effect, nullptr);
    if (effect == nullptr || !host::offerSpeakerArrangement(*effect, 2, 2))
    {
        ADD_FAILURE() << "no stereo instance";
        return buffers;
    }

    const auto input = noise(kPins, kBlockSize, 9u);
    std::array<float*, kPins> in{}, out{};
    for (int c = 0; c < kPins; ++c)
    {
        auto& buffer = buffers[static_cast<size_t>(c)];
        std::copy_n(input.getReadPointer(c), kBlockSize, buffer.begin());
        in[static_cast<size_t>(c)] = buffer.data();
        out[static_cast<size_t>(c)] = buffers[static_cast<size_t>(outputs[static_cast<size_t>(c)])].data();
    }
    dispatch(*effect, Vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
    dispatch(*effect, Vst2::effSetBlockSize, 0, kBlockSize);
    dispatch(*effect, Vst2::effMainsChanged, 0, 1);
    effect->processReplacing(effect, in.data(), out.data(), kBlockSize);
    dispatch(*effect, Vst2::effMainsChanged, 0, 0);
    return buffers;
}

// Hosts process in place, and some hand one scratch buffer to every pin they do not use, even one that also
// serves a used pin. The processed outputs come out as with separate buffers; an unused pin's buffer is
// silenced unless it is also a processed output's.
TEST(DeclaredPinsBuffers, InPlaceAndShared)
{
    const std::vector<float> silence(static_cast<size_t>(kBlockSize), 0.0f);
    const auto separate = processStereoOnce(16, {8, 9, 10, 11, 12, 13, 14, 15});
    EXPECT_NE(separate[8], silence);
    for (int c = 10; c < 16; ++c)
        EXPECT_EQ(separate[static_cast<size_t>(c)], silence) << "output " << c - 7;

    const auto inPlace = processStereoOnce(8, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(inPlace[0], separate[8]);
    EXPECT_EQ(inPlace[1], separate[9]);
    for (int c = 2; c < kPins; ++c)
        EXPECT_EQ(inPlace[static_cast<size_t>(c)], silence) << "output " << c + 1;

    // Outputs 3..7 share buffer 10; output 8 shares output 1's buffer.
    const auto shared = processStereoOnce(11, {8, 9, 10, 10, 10, 10, 10, 8});
    EXPECT_EQ(shared[8], separate[8]);
    EXPECT_EQ(shared[9], separate[9]);
    EXPECT_EQ(shared[10], silence);
}

} // namespace
} // namespace kelm::hosttest
