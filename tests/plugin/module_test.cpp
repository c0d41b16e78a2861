// The built module as a host sees it, loaded through the headless host: identity, parameters, the channel
// configurations it takes and refuses, and what an impulse becomes.
#include "host_support.h"

#include "layout.h"
#include "render.h"
#include "vst2_access.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace kelm::hosttest
{
namespace
{

using host::dispatch;

constexpr std::array<std::array<int, 2>, 36> kAccepted{{
    {2, 2}, {1, 1}, {6, 6}, {8, 8}, {4, 4}, {3, 3}, {5, 5}, {7, 7}, {1, 2}, {1, 3}, {2, 3}, {1, 4},
    {2, 4}, {3, 4}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {1, 7},
    {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8},
}};

bool isAccepted(int inputs, int outputs)
{
    for (const auto& pair : kAccepted)
        if (pair[0] == inputs && pair[1] == outputs)
            return true;
    return false;
}

enum Parameter
{
    kReverbLevel = 1,
    kReverbTime = 2,
    kLowBoost = 3,
    kCrossOverFreq = 4,
    kCutOffFreq = 5,
    kPreDelay = 6,
    kRoomSize = 7,
    kBypassDrySignal = 23,
    kBypassLateReverb = 24,
    kBypassER = 25,
};

class ModuleTest : public LoadedModuleTest
{
  protected:
    ModuleTest() : LoadedModuleTest(QUELLARIN_MODULE_PATH) {}

    juce::String stringFrom(int opcode, int index = 0)
    {
        char text[256] = {};
        dispatch(*effect, opcode, index, 0, text);
        return juce::String::fromUTF8(text);
    }

    // Sets the buses as a host that names no speakers: discrete channels, which reach the plug-in as a
    // user-defined arrangement when the host prepares it.
    bool setDiscreteLayout(int inputs, int outputs)
    {
        auto layout = plugin->getBusesLayout();
        layout.inputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(inputs);
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(outputs);
        return plugin->setBusesLayout(layout);
    }

    // effSetSpeakerArrangement with user-defined arrangements: channel counts without speaker names.
    bool offerUnnamed(int inputs, int outputs)
    {
        Vst2::VstSpeakerArrangement in{}, out{};
        in.type = out.type = Vst2::kSpeakerArrUserDefined;
        in.numChannels = inputs;
        out.numChannels = outputs;
        return dispatch(*effect, Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<Vst2::VstIntPtr>(&in),
                        &out) != 0;
    }

    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input, int samples)
    {
        plugin->prepareToPlay(kSampleRate, kBlockSize);
        auto output = host::renderThrough(*plugin, input, samples, kBlockSize);
        plugin->releaseResources();
        return output;
    }
};

TEST_F(ModuleTest, IdentityAsTheHostSeesIt)
{
    EXPECT_EQ(effect->magic, 0x56737450); // 'VstP'
    EXPECT_EQ(host::fourCharCode(effect->uniqueID), "KQSR");
    EXPECT_EQ(effect->version, 162);
    EXPECT_EQ(dispatch(*effect, Vst2::effGetVendorVersion), 0x10602);
    EXPECT_EQ(dispatch(*effect, Vst2::effGetPlugCategory), Vst2::kPlugCategEffect);
    EXPECT_EQ(stringFrom(Vst2::effGetEffectName), "Kelm Quellarin");
    EXPECT_EQ(stringFrom(Vst2::effGetVendorString), "Kelm");
    EXPECT_NE(effect->flags & Vst2::effFlagsHasEditor, 0);
    EXPECT_NE(effect->flags & Vst2::effFlagsCanReplacing, 0);
    EXPECT_NE(effect->flags & Vst2::effFlagsProgramChunks, 0);
    EXPECT_EQ(effect->flags & Vst2::effFlagsIsSynth, 0);
    char receive[] = "receiveVstMidiEvent";
    char send[] = "sendVstMidiEvent";
    EXPECT_LE(dispatch(*effect, Vst2::effCanDo, 0, 0, receive), 0);
    EXPECT_LE(dispatch(*effect, Vst2::effCanDo, 0, 0, send), 0);
    EXPECT_EQ(effect->numInputs, 8);
    EXPECT_EQ(effect->numOutputs, 8);
    EXPECT_EQ(effect->initialDelay, 0);
    // Without being asked, the plug-in runs every pin (the host builds its buses from the plug-in's answer).
    EXPECT_EQ(plugin->getTotalNumInputChannels(), 8);
    EXPECT_EQ(plugin->getTotalNumOutputChannels(), 8);
}

// Names, default values and value texts of all 26 parameters, as the host reads them.
TEST_F(ModuleTest, ParametersWithNamesDefaultsAndTexts)
{
    struct Row
    {
        const char* name;
        float defaultNormalised;
        const char* text;
    };
    const std::array<Row, 26> rows{{
        {"DryLevel", 48.0f / 66.0f, "0.00 dB"},
        {"ReverbLevel", 33.0f / 66.0f, "-15.00 dB"},
        {"ReverbTime", 1.9f / 31.9f, "2.00 sec"},
        {"LowBoost", 80.0f / 180.0f, "100.00 %"},
        {"CrossOverFreq", 200.0f / 19950.0f, "250.00 Hz"},
        {"CutOffFreq", 11000.0f / 19000.0f, "12000.00 Hz"},
        {"PreDelay", 0.0f, "0.00 ms"},
        {"RoomSize", 0.3f, "30.00 %"},
        {"StereoSpread", 1.0f, "100.00 %"},
        {"ModulationRate", 0.9f / 4.9f, "1.00 Hz"},
        {"ModulationDepth", 0.2f, "20.00 %"},
        {"ERLevel", 48.0f / 66.0f, "0.00 dB"},
        {"ERType", 0.2f, "2.00 "},
        {"PostHPCutOff", 9.0f / 4999.0f, "10.00 "},
        {"PostHPSlope", 1.0f, "24.00 "},
        {"PostLSCutOff", 180.0f / 19980.0f, "200.00 "},
        {"PostLSGain", 0.5f, "0.00 "},
        {"PostLSSlope", 9.0f / 21.0f, "12.00 "},
        {"PostHSCutOff", 1980.0f / 19980.0f, "2000.00 "},
        {"PostHSGain", 0.5f, "0.00 "},
        {"PostHSSlope", 9.0f / 21.0f, "12.00 "},
        {"PostLPCutOff", 7800.0f / 24800.0f, "8000.00 "},
        {"PostLPSlope", 3.0f / 21.0f, "6.00 "},
        {"BypassDrySignal", 0.0f, "Off "},
        {"BypassLateReverb", 0.0f, "Off "},
        {"BypassER", 0.0f, "Off "},
    }};
    ASSERT_EQ(effect->numParams, 26);
    for (int i = 0; i < 26; ++i)
    {
        SCOPED_TRACE(rows[static_cast<size_t>(i)].name);
        const auto& row = rows[static_cast<size_t>(i)];
        EXPECT_EQ(stringFrom(Vst2::effGetParamName, i), row.name);
        EXPECT_EQ(stringFrom(Vst2::effGetParamLabel, i), "");
        EXPECT_EQ(stringFrom(Vst2::effGetParamDisplay, i), row.text);
        EXPECT_NEAR(effect->getParameter(effect, i), row.defaultNormalised, 1e-6f);
    }

    // A host change reaches the engine and comes back in the text.
    effect->setParameter(effect, 0, 0.5f);
    EXPECT_EQ(stringFrom(Vst2::effGetParamDisplay, 0), "-15.00 dB");
    EXPECT_NEAR(effect->getParameter(effect, 0), 0.5f, 1e-6f);
    effect->setParameter(effect, kBypassER, 1.0f);
    EXPECT_EQ(stringFrom(Vst2::effGetParamDisplay, kBypassER), "On ");
    effect->setParameter(effect, 12, 1.0f);
    EXPECT_EQ(stringFrom(Vst2::effGetParamDisplay, 12), "10.00 ");
}

// Every pair up to 8 x 8 is taken exactly when it is one of the 36, both when the host names the speakers
// (canonical arrangements) and when it does not (user-defined arrangements).
TEST_F(ModuleTest, TheThirtySixConfigurationsAndNoOther)
{
    for (int inputs = 1; inputs <= 8; ++inputs)
        for (int outputs = 1; outputs <= 8; ++outputs)
        {
            SCOPED_TRACE(testing::Message() << "{" << inputs << "," << outputs << "}");
            const bool expected = isAccepted(inputs, outputs);

            const auto named = host::negotiateLayout(*plugin, inputs, outputs);
            EXPECT_EQ(named.offered, expected);
            EXPECT_EQ(named.applied, expected);
            EXPECT_EQ(named.confirmed, expected);

            EXPECT_EQ(offerUnnamed(inputs, outputs), expected);
            host::ArrangementPair reported;
            ASSERT_TRUE(host::querySpeakerArrangement(*effect, reported));
            if (expected)
            {
                EXPECT_EQ(reported.inputChannels, inputs);
                EXPECT_EQ(reported.outputChannels, outputs);
                EXPECT_EQ(reported.inputType, Vst2::kSpeakerArrUserDefined);
                EXPECT_EQ(reported.outputType, Vst2::kSpeakerArrUserDefined);
            }
        }
}

// Each accepted pair, prepared and fed an impulse on every input, gives finite output without latency.
TEST_F(ModuleTest, EveryAcceptedPairRenders)
{
#if KQ_SANITIZED_BUILD
    GTEST_SKIP() << "an engine prepare takes seconds in the unoptimised sanitizer build; the impulse "
                    "layouts below cover the path there";
#endif
    const auto impulse = host::makeImpulse(8, 1);
    for (const auto& [inputs, outputs] : kAccepted)
    {
        SCOPED_TRACE(testing::Message() << "{" << inputs << "," << outputs << "}");
        ASSERT_TRUE(host::negotiateLayout(*plugin, inputs, outputs).applied);
        const auto out = render(impulse, 2048);
        EXPECT_EQ(out.getNumChannels(), outputs);
        EXPECT_TRUE(allFinite(out));
        EXPECT_EQ(plugin->getLatencySamples(), 0);
    }
}

struct DryCase
{
    int inputs;
    int outputs;
    bool named;             // canonical arrangements, else discrete channels (no speaker names)
    std::vector<float> dry; // sample 0 of each output channel for a unit impulse on every input
};

void PrintTo(const DryCase& c, std::ostream* os)
{
    *os << "{" << c.inputs << "," << c.outputs << "}" << (c.named ? "" : " unnamed");
}

class ModuleImpulse : public ModuleTest, public ::testing::WithParamInterface<DryCase>
{
};

// With the wet parts switched off, the output is the dry signal alone, on the speakers it belongs to: a mono
// source on both front speakers (also when the host names no speakers), every other speaker on itself.
// With the defaults, the tail that follows is finite, present and decaying.
TEST_P(ModuleImpulse, DryWhereItBelongsAndAFiniteTail)
{
    const auto& c = GetParam();
    if (c.named)
        ASSERT_TRUE(host::negotiateLayout(*plugin, c.inputs, c.outputs).applied);
    else
        ASSERT_TRUE(setDiscreteLayout(c.inputs, c.outputs));
    const auto impulse = host::makeImpulse(c.inputs, 1);

    effect->setParameter(effect, kBypassLateReverb, 1.0f);
    effect->setParameter(effect, kBypassER, 1.0f);
    const auto dry = render(impulse, 4096);
    for (int ch = 0; ch < c.outputs; ++ch)
    {
        SCOPED_TRACE(ch);
        EXPECT_NEAR(dry.getSample(ch, 0), c.dry[static_cast<size_t>(ch)], 1e-6f);
        EXPECT_EQ(dry.getMagnitude(ch, 1, dry.getNumSamples() - 1), 0.0f);
    }

    effect->setParameter(effect, kBypassLateReverb, 0.0f);
    effect->setParameter(effect, kBypassER, 0.0f);
    const int quarter = static_cast<int>(kSampleRate / 4);
    const auto wet = render(impulse, 6 * quarter);
    EXPECT_TRUE(allFinite(wet));
    EXPECT_EQ(plugin->getLatencySamples(), 0);
    // The first quarter second (after the dry sample) against the last three quarters of 1.5 s.
    const double early = energy(wet, 1) - energy(wet, quarter);
    const double late = energy(wet, 3 * quarter);
    EXPECT_GT(early, 0.0);
    EXPECT_GT(late, 0.0);
    EXPECT_LT(late, early);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ModuleImpulse,
                         ::testing::Values(DryCase{2, 2, true, {1, 1}}, DryCase{1, 2, true, {1, 1}},
                                           DryCase{1, 4, true, {1, 1, 0, 0}},
                                           DryCase{6, 6, true, {1, 1, 1, 1, 1, 1}},
                                           DryCase{8, 8, true, {1, 1, 1, 1, 1, 1, 1, 1}},
                                           DryCase{1, 2, false, {1, 1}}, DryCase{1, 4, false, {1, 1, 0, 0}},
                                           DryCase{1, 3, false, {1, 1, 0}}),
                         [](const auto& info)
                         {
                             return std::to_string(info.param.inputs) + "in" +
                                    std::to_string(info.param.outputs) + "out" +
                                    (info.param.named ? "" : "Unnamed");
                         });

// A host may cut its blocks anywhere (at automation events, loop points) or vary them all the time: the
// module gives the same output, up to float rounding at every sample, as in constant blocks. The wet signal
// alone, with the preset's settings, stereo and 5.1.
TEST_F(ModuleTest, SplitBlocksRenderAsConstantBlocks)
{
    constexpr int total = 72000;
    auto input = noise(6, total, 11u);
    for (int c = 0; c < input.getNumChannels(); ++c)
        input.clear(c, total / 3, total - total / 3);

    // Each render in an instance of its own, so that nothing a render leaves behind reaches the next.
    const auto renderIn = [&](int channels, host::BlockLengths lengths)
    {
        auto instance = load(modulePath, lengths.maximum());
        EXPECT_TRUE(host::negotiateLayout(*instance, channels, channels).applied);
        Vst2::AEffect* vst = host::effectOf(*instance);
        vst->setParameter(vst, kBypassDrySignal, 1.0f);
        instance->prepareToPlay(kSampleRate, lengths.maximum());
        return host::renderThrough(*instance, input, total, std::move(lengths));
    };
    for (const int channels : {2, 6})
    {
        const auto expected = renderIn(channels, host::BlockLengths::constant(512));
        const float peak = expected.getMagnitude(0, total);
        ASSERT_GT(peak, 1e-3f);
        const std::vector<std::pair<const char*, host::BlockLengths>> splits = {
            {"1024 cut into 768 + 256 in every third block",
             host::BlockLengths::cycle({1024, 1024, 768, 256})},
            {"511 + 1", host::BlockLengths::cycle({512, 512, 511, 1})},
            {"512, 512, 300, 212", host::BlockLengths::cycle({512, 512, 300, 212})},
            {"random 1..4096", host::BlockLengths::random(4096)},
        };
        for (const auto& [name, lengths] : splits)
        {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << name);
            const auto got = renderIn(channels, lengths);
            ASSERT_EQ(got.getNumChannels(), channels);
            float difference = 0.0f;
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < total; ++i)
                    difference =
                        std::max(difference, std::abs(got.getSample(c, i) - expected.getSample(c, i)));
            EXPECT_LT(difference, 1e-5f * peak);
        }
    }
}

// Whatever a host writes into a parameter, nothing breaks: a value that is not finite is ignored, one
// outside 0..1 lands on the boundary, and the output stays finite with every parameter at either end.
TEST_F(ModuleTest, HostValuesThatAreNotNormalised)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto input = noise(2, 4096, 7u);
    for (const float last : {2.0f, -1.0f})
    {
        SCOPED_TRACE(last);
        const float expected = last > 0.0f ? 1.0f : 0.0f;
        for (int i = 0; i < 26; ++i)
        {
            SCOPED_TRACE(i);
            for (const float v : {nan, inf, -inf, -last, last})
                effect->setParameter(effect, i, v);
            EXPECT_EQ(effect->getParameter(effect, i), expected);
            effect->setParameter(effect, i, nan);
            EXPECT_EQ(effect->getParameter(effect, i), expected);
        }
        EXPECT_TRUE(allFinite(render(input, 4096)));
    }
}

// Range ends through the VST interface, on one prepared instance: each setting (the defaults with some
// parameters at an end) is held for three quarters of a second of noise, long enough for the feedback
// network's output to come round even behind the longest pre-delay (half a second, then the shortest line),
// and every sample stays finite.
class ModuleRangeEnds : public ModuleTest
{
  protected:
    using Ends = std::vector<std::pair<int, float>>;

    void holdEach(const std::vector<Ends>& settings)
    {
        std::array<float, 26> defaults{};
        for (int i = 0; i < 26; ++i)
            defaults[static_cast<size_t>(i)] = effect->getParameter(effect, i);
        plugin->prepareToPlay(kSampleRate, kBlockSize);
        // Whole blocks: a shorter last block would make the engine re-plan its convolutions every time.
        const int length = static_cast<int>(kSampleRate * 0.75) / kBlockSize * kBlockSize;
        const auto input = noise(2, length, 11u);
        for (const Ends& ends : settings)
        {
            std::array<float, 26> values = defaults;
            juce::String name;
            for (const auto& [index, end] : ends)
            {
                values[static_cast<size_t>(index)] = end;
                name << stringFrom(Vst2::effGetParamName, index) << " = " << end << " ";
            }
            SCOPED_TRACE(name);
            for (int i = 0; i < 26; ++i)
                if (effect->getParameter(effect, i) != values[static_cast<size_t>(i)])
                    effect->setParameter(effect, i, values[static_cast<size_t>(i)]);
            ASSERT_TRUE(allFinite(host::renderThrough(*plugin, input, length, kBlockSize)));
        }
        plugin->releaseResources();
    }
};

TEST_F(ModuleRangeEnds, EachParameterAtEitherEndAlone)
{
    std::vector<Ends> settings;
    for (int i = 0; i < 26; ++i)
        for (const float end : {0.0f, 1.0f})
            settings.push_back({{i, end}});
    holdEach(settings);
}

TEST_F(ModuleRangeEnds, TheDecayParametersAtEveryCombinationOfEnds)
{
    const int decay[] = {kReverbTime, kLowBoost, kCrossOverFreq, kCutOffFreq, kRoomSize};
    std::vector<Ends> settings;
    for (int ends = 0; ends < 32; ++ends)
    {
        settings.emplace_back();
        for (int k = 0; k < 5; ++k)
            settings.back().emplace_back(decay[k], static_cast<float>((ends >> k) & 1));
    }
    holdEach(settings);
}

// Automation reaches the same place without any parameter staying at an end: stereo at 48 kHz in blocks of
// 64, six changes between blocks 200 and 285 (the output once turned to NaN for good from block 301). Every
// block stays finite, and with the decay parameters back at ordinary values the late tail rings on.
TEST_F(ModuleTest, AutomationThroughTheDecayCornersKeepsTheOutputFinite)
{
    struct Change
    {
        int block;
        int index;
        float value;
    };
    const float defaultTime = effect->getParameter(effect, kReverbTime);
    const float defaultBoost = effect->getParameter(effect, kLowBoost);
    const float defaultRoom = effect->getParameter(effect, kRoomSize);
    const Change changes[] = {
        {200, kReverbTime, 0.0f},         {202, kPreDelay, 0.66f},         {206, kLowBoost, 0.0f},
        {277, kRoomSize, 0.753f},         {279, kReverbTime, 0.081f},      {285, kPreDelay, 0.063f},
        {1500, kReverbTime, defaultTime}, {1500, kLowBoost, defaultBoost}, {1500, kRoomSize, defaultRoom},
        {1500, kBypassDrySignal, 1.0f},   {1500, kBypassER, 1.0f}};
    constexpr int blockSize = 64;
    constexpr int blocks = 2200;
    constexpr int inputEnds = 1700;
    plugin->prepareToPlay(kSampleRate, blockSize);
    const auto input = noise(2, blockSize * inputEnds, 5u);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    double tail = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (const Change& change : changes)
            if (change.block == b)
                effect->setParameter(effect, change.index, change.value);
        block.clear();
        if (b < inputEnds)
            for (int c = 0; c < 2; ++c)
                block.copyFrom(c, 0, input, c, b * blockSize, blockSize);
        plugin->processBlock(block, midi);
        ASSERT_TRUE(allFinite(block)) << "block " << b;
        if (b >= inputEnds + 200)
            tail += energy(block, 0);
    }
    EXPECT_GT(tail, 0.0);
    plugin->releaseResources();
}

// A host asks for the editor's size before it opens a window, so the plug-in builds its editor then. Closing
// the plug-in after that must leave nothing of the editor running when the framework shuts down with the last
// instance (debug builds print an assertion for a timer still running then; ctest fails this case on it).
TEST_F(ModuleTest, EditorBuiltForItsSizeLeavesNothingRunningAtUnload)
{
    Vst2::ERect* rect = nullptr;
    ASSERT_NE(dispatch(*effect, Vst2::effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_GT(rect->right - rect->left, 0);
    EXPECT_GT(rect->bottom - rect->top, 0);
    plugin.reset();
}

} // namespace
} // namespace kelm::hosttest
