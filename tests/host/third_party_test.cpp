// Reverbs built by others, with interface headers of their own, loaded through the host: they prove that our
// side of the interface lays out the records and numbers the calls as the rest of the world does.
#include "host_support.h"

#include "layout.h"
#include "render.h"
#include "state.h"
#include "vst2_access.h"

namespace kelm::hosttest
{
namespace
{

struct Reverb
{
    const char* label;
    const char* path;
    const char* effectName;
    const char* vendor;
    const char* uniqueId;
    int category;
    int inputs;
    int outputs;
    int parameters;
    int parameterToChange; // with its name, label and default text
    const char* parameterName;
    const char* parameterLabel;
    const char* parameterText;
    const char* firstProgram;
    bool confirmsArrangement; // answers effGetSpeakerArrangement
};

void PrintTo(const Reverb& reverb, std::ostream* os)
{
    *os << reverb.label;
}

class ThirdPartyReverb : public ::testing::TestWithParam<Reverb>
{
  protected:
    static juce::String stringFrom(Vst2::AEffect& effect, int opcode)
    {
        char text[256] = {};
        host::dispatch(effect, opcode, 0, 0, text);
        return juce::String::fromUTF8(text);
    }

    // A stereo impulse through the plug-in's first two pins, two seconds long.
    static juce::AudioBuffer<float> impulseResponse(juce::AudioPluginInstance& plugin)
    {
        constexpr int kLength = static_cast<int>(2 * kSampleRate);
        plugin.prepareToPlay(kSampleRate, kBlockSize);
        auto out = host::renderThrough(plugin, host::makeImpulse(2, 1), kLength, kBlockSize);
        plugin.releaseResources();
        return out;
    }
};

TEST_P(ThirdPartyReverb, IdentityAsDeclared)
{
    const auto& reverb = GetParam();
    auto plugin = load(reverb.path);
    ASSERT_NE(plugin, nullptr);
    auto* effect = host::effectOf(*plugin);
    ASSERT_NE(effect, nullptr);

    EXPECT_EQ(effect->magic, 0x56737450); // 'VstP'
    EXPECT_EQ(stringFrom(*effect, Vst2::effGetEffectName), reverb.effectName);
    EXPECT_EQ(stringFrom(*effect, Vst2::effGetVendorString), reverb.vendor);
    EXPECT_EQ(host::fourCharCode(effect->uniqueID), reverb.uniqueId);
    EXPECT_EQ(host::dispatch(*effect, Vst2::effGetPlugCategory), reverb.category);
    EXPECT_EQ(host::dispatch(*effect, Vst2::effGetVstVersion), kVstVersion);
    EXPECT_EQ(effect->numInputs, reverb.inputs);
    EXPECT_EQ(effect->numOutputs, reverb.outputs);
    EXPECT_EQ(effect->numParams, reverb.parameters);
    EXPECT_EQ(plugin->getParameters().size(), reverb.parameters);
    EXPECT_NE(effect->flags & Vst2::effFlagsCanReplacing, 0);

    const auto* parameter = plugin->getParameters()[reverb.parameterToChange];
    EXPECT_EQ(parameter->getName(256), reverb.parameterName);
    EXPECT_EQ(parameter->getLabel(), reverb.parameterLabel);
    EXPECT_EQ(parameter->getCurrentValueAsText(), reverb.parameterText);
    EXPECT_EQ(plugin->getProgramName(0), reverb.firstProgram);
}

// Stereo is taken; a plug-in that answers the arrangement query reports stereo on both sides.
TEST_P(ThirdPartyReverb, NegotiatesStereo)
{
    const auto& reverb = GetParam();
    auto plugin = load(reverb.path);
    ASSERT_NE(plugin, nullptr);
    const auto outcome = host::negotiateLayout(*plugin, 2, 2);
    EXPECT_TRUE(outcome.applied);
    EXPECT_EQ(plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ(plugin->getTotalNumOutputChannels(), 2);
    if (reverb.confirmsArrangement)
    {
        EXPECT_TRUE(outcome.offered);
        EXPECT_TRUE(outcome.confirmed);
        EXPECT_EQ(outcome.reported.inputType, Vst2::kSpeakerArrStereo);
        EXPECT_EQ(outcome.reported.outputType, Vst2::kSpeakerArrStereo);
    }
}

// An impulse gives a tail that is finite everywhere and still sounding after the first 100 ms.
TEST_P(ThirdPartyReverb, ImpulseRendersFiniteTail)
{
    auto plugin = load(GetParam().path);
    ASSERT_NE(plugin, nullptr);
    const auto response = impulseResponse(*plugin);
    ASSERT_GE(response.getNumChannels(), 2);
    EXPECT_TRUE(allFinite(response));
    EXPECT_GT(energy(response, static_cast<int>(0.1 * kSampleRate)), 1e-6);
}

// State saved from one instance (after a parameter change) and loaded into a fresh one renders the same.
TEST_P(ThirdPartyReverb, StateRoundTripRendersTheSame)
{
    const auto& reverb = GetParam();
    auto original = load(reverb.path);
    ASSERT_NE(original, nullptr);
    auto* changed = original->getParameters()[reverb.parameterToChange];
    const float before = changed->getValue();
    changed->setValue(before > 0.5f ? 0.25f : 0.75f);
    // The plug-in may snap the value to its own steps; what it holds now is what the state must carry.
    const float held = changed->getValue();
    ASSERT_NE(held, before);

    juce::MemoryBlock state;
    ASSERT_TRUE(host::usesStateChunks(*original));
    ASSERT_TRUE(host::saveState(*original, state));

    auto restored = load(reverb.path);
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(host::loadState(*restored, state));
    EXPECT_EQ(restored->getParameters()[reverb.parameterToChange]->getValue(), held);

    const auto expected = impulseResponse(*original);
    const auto actual = impulseResponse(*restored);
    EXPECT_TRUE(sameBits(expected, actual));
}

// What each plug-in declares of itself (its own identity, not ours to choose).
const Reverb kDragonflyHall{"DragonflyHall",
                            KQ_DRAGONFLY_HALL_PATH,
                            "Dragonfly Hall Reverb",
                            "Michael Willis and Rob vd Berg",
                            "dfr1",
                            Vst2::kPlugCategEffect,
                            2,
                            2,
                            18,
                            15,
                            "Decay",
                            "s",
                            "1.300000",
                            "Default",
                            false};
const Reverb kIemFdnReverb{"IemFdnReverb",
                           KQ_IEM_FDN_REVERB_PATH,
                           "FdnReverb",
                           "IEM",
                           "FdRe",
                           Vst2::kPlugCategEffect,
                           64,
                           64,
                           11,
                           1,
                           "Reverberation Time",
                           "s",
                           "5.0",
                           "",
                           true};

INSTANTIATE_TEST_SUITE_P(Installed, ThirdPartyReverb, ::testing::Values(kDragonflyHall, kIemFdnReverb),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace kelm::hosttest
