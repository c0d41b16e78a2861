// Exports through the built module, made as hosts make them: a host that says it renders offline (process
// level 4), and one that answers 0 to the process-level query and calls processReplacing back to back (an
// export in freewheel), get the same bits, run after run, with every automated change in place: settings
// made just before the first block included where the host says offline, settings made before it starts the
// stream where it does not (at its first block such a host cannot be told from one that plays, whose first
// block waits for no rebuild). No change clicks, whether the host plays in real time or renders.
#include "host_support.h"

#include "layout.h"
#include "support/click_meter.h"
#include "vst2_access.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelm::hosttest
{
namespace
{

enum Parameter
{
    kReverbTime = 2,
    kPreDelay = 6,
    kRoomSize = 7,
    kERLevel = 11,
    kERType = 12,
    kPostHPCutOff = 13,
    kPostLSGain = 16,
    kPostHSGain = 19,
    kPostLPCutOff = 21,
    kBypassDrySignal = 23,
    kBypassER = 25,
};

// A host value (normalised) for a parameter before a block.
struct Change
{
    int block;
    int parameter;
    float value;
};

enum class Pace
{
    offline, // process level 4, blocks back to back
    unpaced, // process level 0, blocks back to back
    paced    // process level 0, blocks at the sample rate's pace
};

const char* paceName(Pace pace)
{
    return pace == Pace::offline ? "offline" : pace == Pace::unpaced ? "unpaced" : "paced";
}

// A render through a prepared instance: the changes due before each block, then the block. Returns every
// output channel.
juce::AudioBuffer<float> renderWith(Vst2::AEffect* effect, Pace pace, int channels, int blockLength,
                                    const juce::AudioBuffer<float>& input, const std::vector<Change>& changes)
{
    const int total = input.getNumSamples();
    juce::AudioBuffer<float> output(channels, total);
    std::vector<std::vector<float>> in(static_cast<size_t>(effect->numInputs), std::vector<float>(blockLength));
    std::vector<std::vector<float>> out(static_cast<size_t>(effect->numOutputs), std::vector<float>(blockLength));
    std::vector<float*> inPointers, outPointers;
    for (auto& channel : in)
        inPointers.push_back(channel.data());
    for (auto& channel : out)
        outPointers.push_back(channel.data());

    const auto start = std::chrono::steady_clock::now();
    size_t next = 0;
    for (int block = 0, position = 0; position < total; ++block, position += blockLength)
    {
        const int n = std::min(blockLength, total - position);
        for (; next < changes.size() && changes[next].block <= block; ++next)
            effect->setParameter(effect, changes[next].parameter, changes[next].value);
        if (pace == Pace::paced)
            std::this_thread::sleep_until(start + std::chrono::duration<double>(position / kSampleRate));
        for (int c = 0; c < channels; ++c)
            std::copy_n(input.getReadPointer(c, position), n, in[static_cast<size_t>(c)].data());
        effect->processReplacing(effect, inPointers.data(), outPointers.data(), n);
        for (int c = 0; c < channels; ++c)
            std::copy_n(out[static_cast<size_t>(c)].data(), n, output.getWritePointer(c, position));
    }
    return output;
}

// The changes of block 0 are made before the stream starts (true) or after it, just before its first block.
// A host that says it renders offline has either in force from the first sample; one that does not, only
// those made before it starts: after it, its first block cannot be told from a playing host's.
bool setsUpBeforeTheStream(Pace pace)
{
    return pace != Pace::offline;
}

// A freshly loaded instance at `pace`'s process level (the host answers the query from this flag: 4 offline,
// 0 otherwise), given `setUp` and prepared for the layout and block length; null when the module refuses.
std::unique_ptr<juce::AudioPluginInstance> prepared(Pace pace, int channels, int blockLength,
                                                    const std::vector<Change>& setUp = {})
{
    auto plugin = load(QUELLARIN_MODULE_PATH, blockLength);
    if (plugin == nullptr)
        return nullptr;
    plugin->setNonRealtime(pace == Pace::offline);
    if (!host::negotiateLayout(*plugin, channels, channels).applied)
        return nullptr;
    Vst2::AEffect* effect = host::effectOf(*plugin);
    for (const Change& change : setUp)
        effect->setParameter(effect, change.parameter, change.value);
    plugin->prepareToPlay(kSampleRate, blockLength);
    return plugin;
}

// One render through a fresh instance, as an export after a session loads.
juce::AudioBuffer<float> render(Pace pace, int channels, int blockLength, const juce::AudioBuffer<float>& input,
                                const std::vector<Change>& changes)
{
    std::vector<Change> setUp, played;
    for (const Change& change : changes)
        (change.block == 0 && setsUpBeforeTheStream(pace) ? setUp : played).push_back(change);
    auto plugin = prepared(pace, channels, blockLength, setUp);
    if (plugin == nullptr)
        return {};
    juce::AudioBuffer<float> output =
        renderWith(host::effectOf(*plugin), pace, channels, blockLength, input, played);
    plugin->releaseResources();
    return output;
}

// Noise for the first second, then its tail: what an export of a short passage holds.
juce::AudioBuffer<float> passage(int channels, int samples)
{
    juce::AudioBuffer<float> signal = noise(channels, samples, 5);
    signal.applyGain(0.25f);
    const int sounding = static_cast<int>(kSampleRate);
    if (samples > sounding)
        signal.clear(sounding, samples - sounding);
    return signal;
}

// Every rebuilding parameter automated, three of them set just before the first block, and a ramp of the
// room (a new value every block, as a host plays a drawn line back).
const std::vector<Change> kAutomation = []
{
    std::vector<Change> changes{
        {0, kRoomSize, 0.6f},    {0, kReverbTime, 0.1f},   {0, kERType, 0.5f},      {30, kERLevel, 0.4f},
        {45, kERType, 0.9f},     {60, kRoomSize, 0.2f},    {75, kReverbTime, 0.3f}, {90, kPostLSGain, 0.8f},
        {105, kPreDelay, 0.1f},  {120, kPostHSGain, 0.2f}, {121, kERType, 0.1f},    {140, kPostLPCutOff, 0.3f},
    };
    for (int block = 150; block < 190; ++block)
        changes.push_back({block, kRoomSize, 0.3f + 0.015f * static_cast<float>(block - 150)});
    return changes;
}();

TEST(Exports, AHostThatNeverSaysOfflineGetsTheOfflineRenderEveryTime)
{
    constexpr int blockLength = 512;
    const juce::AudioBuffer<float> input = passage(2, 200 * blockLength);
    const juce::AudioBuffer<float> offline = render(Pace::offline, 2, blockLength, input, kAutomation);
    const juce::AudioBuffer<float> first = render(Pace::unpaced, 2, blockLength, input, kAutomation);
    const juce::AudioBuffer<float> second = render(Pace::unpaced, 2, blockLength, input, kAutomation);
    ASSERT_EQ(offline.getNumSamples(), input.getNumSamples());
    EXPECT_TRUE(allFinite(offline));
    EXPECT_TRUE(sameBits(first, second)) << "two unpaced renders differ";
    EXPECT_TRUE(sameBits(offline, first)) << "the unpaced render differs from the offline one";
}

// Exports made one after the other by one instance, as a host that suspends and resumes the plug-in before
// each (to clear the tails of what played before) makes them: every one is the first one's, whatever the
// instance kept from the last (the modulation's drift, the silence it counted, the fades it ran).
TEST(Exports, EveryExportOfOneInstanceIsTheFirstOne)
{
    constexpr int blockLength = 512;
    // Silence first: a count of silence carried over would skip the wet path where a fresh one runs it.
    juce::AudioBuffer<float> input(2, 220 * blockLength);
    input.clear();
    const juce::AudioBuffer<float> sound = passage(2, 200 * blockLength);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom(ch, 20 * blockLength, sound, ch, 0, sound.getNumSamples());
    for (const Pace pace : {Pace::offline, Pace::unpaced})
    {
        SCOPED_TRACE(paceName(pace));
        auto plugin = prepared(pace, 2, blockLength);
        ASSERT_NE(plugin, nullptr);
        Vst2::AEffect* effect = host::effectOf(*plugin);
        // As a host plays automation back: every automated parameter gets its value at the start, before
        // the first block (or before the stream starts), then the changes.
        std::vector<Change> automation;
        for (const Change& change : kAutomation)
            automation.push_back({0, change.parameter, effect->getParameter(effect, change.parameter)});
        automation.insert(automation.end(), kAutomation.begin(), kAutomation.end());
        std::vector<Change> setUp, played;
        for (const Change& change : automation)
            (change.block == 0 && setsUpBeforeTheStream(pace) ? setUp : played).push_back(change);
        std::vector<juce::AudioBuffer<float>> exports;
        for (int round = 0; round < 3; ++round)
        {
            host::dispatch(*effect, Vst2::effMainsChanged, 0, 0);
            for (const Change& change : setUp)
                effect->setParameter(effect, change.parameter, change.value);
            host::dispatch(*effect, Vst2::effMainsChanged, 0, 1);
            exports.push_back(renderWith(effect, pace, 2, blockLength, input, played));
        }
        plugin->releaseResources();
        EXPECT_TRUE(sameBits(exports[0], exports[1])) << "the second export differs from the first";
        EXPECT_TRUE(sameBits(exports[0], exports[2])) << "the third export differs from the first";
    }
}

// A change against a steady tone, the dry signal off: the energy above 3 kHz around it against the wet level,
// on every channel.
struct ClickCase
{
    const char* name;
    int parameter;
    float from;
    float to;
};

const std::array<ClickCase, 10> kClickCases{{
    {"ERLevel", kERLevel, 0.9f, 0.5f},
    {"ERType", kERType, 0.2f, 0.7f},
    {"ReverbTime", kReverbTime, 0.05f, 0.2f},
    // 20 -> 30 ms: 2.2 periods of the tone, so the two read positions are out of phase.
    {"PreDelay", kPreDelay, 0.04f, 0.06f},
    {"RoomSize", kRoomSize, 0.2f, 0.7f},
    {"PostLSGain", kPostLSGain, 0.5f, 0.9f},
    {"PostHSGain", kPostHSGain, 0.5f, 0.1f},
    {"PostHPCutOff", kPostHPCutOff, 0.0f, 0.02f},
    {"PostLPCutOff", kPostLPCutOff, 0.3f, 0.6f},
    {"ERType back", kERType, 0.7f, 0.2f},
}};

// The click a change makes (dB re wet), and how far the output after it differs from a render without the
// change (dB re wet over its last 0.2 s): a change that never arrived makes no click either.
struct ClickResult
{
    double clickDb = 0.0;
    double changeDb = -400.0;
};

ClickResult clickOf(Pace pace, int blockLength, const ClickCase& c)
{
    // Steady before the change (longer than the longest response and most of the tail's build-up), then
    // long enough after it for a real-time hand-over and its fade.
    const int before = static_cast<int>(2.0 * kSampleRate);
    const int after = static_cast<int>(0.6 * kSampleRate);
    juce::AudioBuffer<float> tone(2, before + after);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample(ch, i, 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / kSampleRate)));
    const int changeBlock = before / blockLength;
    const std::vector<Change> unchanged{{0, kBypassDrySignal, 1.0f}, {0, c.parameter, c.from}};
    std::vector<Change> changes = unchanged;
    changes.push_back({changeBlock, c.parameter, c.to});
    const juce::AudioBuffer<float> out = render(pace, 2, blockLength, tone, changes);
    const juce::AudioBuffer<float> without = render(Pace::offline, 2, blockLength, tone, unchanged);
    if (out.getNumSamples() != tone.getNumSamples() || without.getNumSamples() != tone.getNumSamples())
        return {};
    ClickResult result;
    // The loudest channel's click.
    result.clickDb = -300.0;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        const std::vector<float> channel(out.getReadPointer(ch), out.getReadPointer(ch) + out.getNumSamples());
        result.clickDb = std::max(result.clickDb,
                                  testsupport::clickLevel(channel, kSampleRate,
                                                          changeBlock * blockLength - static_cast<int>(0.1 * kSampleRate),
                                                          out.getNumSamples()));
    }
    double difference = 0.0;
    double wet = 0.0;
    for (int i = out.getNumSamples() - static_cast<int>(0.2 * kSampleRate); i < out.getNumSamples(); ++i)
    {
        const double d = static_cast<double>(out.getSample(0, i)) - without.getSample(0, i);
        difference += d * d;
        wet += static_cast<double>(out.getSample(0, i)) * out.getSample(0, i);
    }
    result.changeDb = 10.0 * std::log10(difference / wet + 1e-40);
    return result;
}

class ChangeClicks : public ::testing::TestWithParam<Pace>
{
  protected:
    void SetUp() override
    {
#ifdef KQ_SANITIZED_BUILD
        GTEST_SKIP() << "renders of seconds per case take minutes in the sanitizer build";
#endif
        // At a playing host's pace every render takes its own length: only the slow entry runs those.
        if (GetParam() == Pace::paced && std::getenv("KQ_SLOW") == nullptr)
            GTEST_SKIP() << "paced renders run in the slow entry (KQ_SLOW set)";
    }
};

TEST_P(ChangeClicks, EveryRebuildingParameterAtEveryBlockLength)
{
    for (const int blockLength : {32, 64, 512, 1024})
        for (const ClickCase& c : kClickCases)
        {
            const ClickResult r = clickOf(GetParam(), blockLength, c);
            std::printf("%s block %d %s: %.1f dB, changed by %.1f dB\n", paceName(GetParam()), blockLength, c.name,
                        r.clickDb, r.changeDb);
            EXPECT_LT(r.clickDb, -60.0) << c.name << " at block " << blockLength;
            // Without the change a render differs from the reference by float rounding at most (far below
            // -100 dB); the mildest change here (a low-pass well above the tone) by about -62 dB.
            EXPECT_GT(r.changeDb, -80.0) << c.name << " at block " << blockLength << ": the change never arrived";
        }
}

// A new room's lines take over ringing: from the first 100 ms after a RoomSize change on (offline; in real
// time from 0.6 s on, when the worker, which runs below the audio thread, has surely handed it over), the late
// tail of a steady tone is as loud as a rendering that had the new room from the start (it neither dips nor
// starts from silence).
TEST_P(ChangeClicks, ANewRoomTakesOverTheTail)
{
    constexpr int blockLength = 512;
    constexpr int window = 4800;
    const int before = static_cast<int>(3.0 * kSampleRate);
    const juce::AudioBuffer<float> tone = [&]
    {
        juce::AudioBuffer<float> t(2, before + static_cast<int>(1.5 * kSampleRate));
        for (int i = 0; i < t.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                t.setSample(ch, i, 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / kSampleRate)));
        return t;
    }();
    const int changeBlock = before / blockLength;
    const auto levels = [&](const juce::AudioBuffer<float>& out)
    {
        std::vector<double> db;
        const int settled = GetParam() == Pace::offline ? window : 6 * window;
        for (int start = changeBlock * blockLength + settled; start + window <= out.getNumSamples(); start += window)
        {
            double e = 0.0;
            for (int i = start; i < start + window; ++i)
                e += static_cast<double>(out.getSample(0, i)) * out.getSample(0, i);
            db.push_back(10.0 * std::log10(e / window + 1e-30));
        }
        return db;
    };
    for (const auto& [from, to] : {std::pair{0.2f, 0.7f}, {0.7f, 0.2f}})
    {
        const std::vector<Change> late{{0, kBypassDrySignal, 1.0f}, {0, kBypassER, 1.0f}};
        std::vector<Change> changed = late;
        changed.push_back({0, kRoomSize, from});
        changed.push_back({changeBlock, kRoomSize, to});
        std::vector<Change> reference = late;
        reference.push_back({0, kRoomSize, to});
        const std::vector<double> a = levels(render(GetParam(), 2, blockLength, tone, changed));
        const std::vector<double> b = levels(render(Pace::offline, 2, blockLength, tone, reference));
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t w = 0; w < a.size(); ++w)
            EXPECT_NEAR(a[w], b[w], 1.0) << "RoomSize " << from << " to " << to << ", window " << w;
    }
}

// Every parameter through the module as a host plays it in real time: stepped between its range ends and its
// middle (host values 0, 1 and 0.5) and ramped from 0 to 1 with a new value before every block, at blocks of
// 32, 64 and 512. Above 3 kHz nothing rises higher than 60 dB below the signal on any channel, or 3 dB above
// what the same settings give without a change. Minutes of paced renders: label slow.
class EveryParameterGlidesSlow : public ::testing::TestWithParam<int>
{
};

TEST_P(EveryParameterGlidesSlow, PacedStepsAndRampsThroughTheModule)
{
    if (std::getenv("KQ_SLOW") == nullptr)
        GTEST_SKIP() << "long case: run ctest -L slow";
    const int parameter = GetParam();
    const int before = static_cast<int>(0.6 * kSampleRate);
    // A soft onset: the reverberation of an abrupt one would still sound above 3 kHz where the change is.
    const auto tone = [&](int samples)
    {
        const std::vector<float> sine = testsupport::softSine(samples, 440.0, kSampleRate, 2400);
        juce::AudioBuffer<float> t(2, samples);
        for (int i = 0; i < samples; ++i)
            for (int ch = 0; ch < 2; ++ch)
                t.setSample(ch, i, 0.25f * sine[static_cast<std::size_t>(i)]);
        return t;
    };
    const auto worstClick = [&](const juce::AudioBuffer<float>& out, int from)
    {
        double worst = -300.0;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            const std::vector<float> channel(out.getReadPointer(ch), out.getReadPointer(ch) + out.getNumSamples());
            worst = std::max(worst, testsupport::clickLevel(channel, kSampleRate, from, out.getNumSamples()));
        }
        return worst;
    };
    for (const int blockLength : {32, 64, 512})
    {
        // Wet only, but for the dry signal's own parameters.
        const bool dryRow = parameter == 0 || parameter == kBypassDrySignal;
        const std::vector<Change> base{{0, kBypassDrySignal, dryRow ? 0.0f : 1.0f}};
        const int first = before / blockLength;
        const int from = first * blockLength - static_cast<int>(0.1 * kSampleRate);
        const auto check = [&](const char* what, const juce::AudioBuffer<float>& input,
                               std::vector<Change> changes, float a, float b)
        {
            const double changed = worstClick(render(Pace::paced, 2, blockLength, input, changes), from);
            double floor = -300.0;
            if (changed > -60.0)
                for (const float held : {a, b})
                {
                    std::vector<Change> steady = base;
                    steady.push_back({0, parameter, held});
                    floor = std::max(floor, worstClick(render(Pace::paced, 2, blockLength, input, steady), from));
                }
            std::printf("parameter %d %s %g -> %g, block %d: %.1f dB\n", parameter, what, a, b, blockLength,
                        changed);
            EXPECT_TRUE(changed <= -60.0 || changed <= floor + 3.0)
                << "parameter " << parameter << " " << what << " " << a << " -> " << b << " at block "
                << blockLength << ": " << changed << " dB, floor " << floor << " dB";
        };
        const juce::AudioBuffer<float> stepInput = tone(before + static_cast<int>(0.4 * kSampleRate));
        for (const auto& [a, b] : {std::pair{0.0f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.0f}})
        {
            std::vector<Change> changes = base;
            changes.push_back({0, parameter, a});
            changes.push_back({first, parameter, b});
            check("step", stepInput, changes, a, b);
        }
        const int rampBlocks = static_cast<int>(0.5 * kSampleRate) / blockLength;
        std::vector<Change> ramp = base;
        for (int k = 0; k <= rampBlocks; ++k)
            ramp.push_back({k == 0 ? 0 : first + k, parameter, static_cast<float>(k) / static_cast<float>(rampBlocks)});
        check("ramp", tone(before + static_cast<int>(0.9 * kSampleRate)), ramp, 0.0f, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Parameters, EveryParameterGlidesSlow, ::testing::Range(0, 26));

INSTANTIATE_TEST_SUITE_P(Paths, ChangeClicks, ::testing::Values(Pace::offline, Pace::paced),
                         [](const auto& info) { return std::string(paceName(info.param)); });

} // namespace
} // namespace kelm::hosttest
