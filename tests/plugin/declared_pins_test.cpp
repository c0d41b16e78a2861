// The module's declared pins as hosts use them. Without an arrangement every pin is processed (default
// speaker layouts) and every output written on every call; after an accepted arrangement only its pins are
// read and written. Hosts' own ways with their buffers (only the negotiated pointers, null and shared output
// pins, in-place processing, calls longer than announced, calls while suspended) through raw calls.
#include "host_support.h"

#include "direct_render.h"
#include "layout.h"
#include "render.h"
#include "vst2_access.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <atomic>
#include <map>
#include <numeric>
#include <thread>
#include <utility>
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

// ---- The host's own buffers, by raw calls

// An arrangement the host offers before it starts; {0, 0}: none, as hosts that never announce one.
struct Arrangement
{
    int inputs = 0;
    int outputs = 0;
};

// How a host hands its buffers over: input pin c reads buffer c, output pin c writes buffer outputs[c] (-1: a
// null pointer). Before each call the buffers of the input pins hold the input, all others 0.5. Each buffer
// is a heap block of its own, as long as the longest call, and the pointer arrays are exactly as long as the
// pins handed over: the sanitizer build reports any access beyond either.
struct Connection
{
    int inputPins = 0;
    std::vector<int> outputs;
    std::vector<int> nullInputs{}; // input pins handed over as null pointers

    int buffers() const
    {
        return std::max(inputPins,
                        outputs.empty() ? 0 : 1 + *std::max_element(outputs.begin(), outputs.end()));
    }
};

// A host's way to start the module and hand over its buffers.
struct HostCase
{
    const char* name;
    Arrangement arrangement;
    Connection connection;
};

// Every declared pin on a buffer of its own: outputs on buffers 8 to 15.
Connection everyPinSeparate()
{
    Connection connection{kPins, {}};
    for (int c = 0; c < kPins; ++c)
        connection.outputs.push_back(kPins + c);
    return connection;
}

// Per buffer, its samples after each call, one call after the other.
using Contents = std::vector<std::vector<float>>;

struct Started
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Vst2::AEffect* effect = nullptr;
};

// A fresh instance started as a host starts it: the arrangement, if any, then rate, block size and resume.
Started start(Arrangement arrangement, int blockSize = kBlockSize)
{
    Started started{freshInstance()};
    if (started.instance == nullptr)
        return started;
    started.effect = host::effectOf(*started.instance);
    if (started.effect == nullptr)
        return started;
    if (arrangement.inputs > 0)
    {
        EXPECT_TRUE(host::offerSpeakerArrangement(*started.effect, arrangement.inputs, arrangement.outputs));
    }
    dispatch(*started.effect, Vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
    dispatch(*started.effect, Vst2::effSetBlockSize, 0, blockSize);
    dispatch(*started.effect, Vst2::effMainsChanged, 0, 1);
    return started;
}

// Calls processReplacing once per length, the input following on from call to call.
Contents run(Vst2::AEffect& effect, const Connection& connection, const juce::AudioBuffer<float>& input,
             const std::vector<int>& lengths)
{
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    std::vector<std::vector<float>> buffers(static_cast<size_t>(connection.buffers()),
                                            std::vector<float>(static_cast<size_t>(longest)));
    std::vector<float*> inputs(static_cast<size_t>(connection.inputPins));
    std::vector<float*> outputs(connection.outputs.size());
    for (size_t c = 0; c < inputs.size(); ++c)
    {
        const bool null =
            std::count(connection.nullInputs.begin(), connection.nullInputs.end(), static_cast<int>(c)) != 0;
        inputs[c] = null ? nullptr : buffers[c].data();
    }
    for (size_t c = 0; c < outputs.size(); ++c)
        outputs[c] =
            connection.outputs[c] < 0 ? nullptr : buffers[static_cast<size_t>(connection.outputs[c])].data();

    Contents contents(buffers.size());
    int position = 0;
    for (const int length : lengths)
    {
        for (size_t b = 0; b < buffers.size(); ++b)
        {
            if (static_cast<int>(b) < connection.inputPins)
                std::copy_n(input.getReadPointer(static_cast<int>(b), position), length, buffers[b].begin());
            else
                std::fill_n(buffers[b].begin(), length, 0.5f);
        }
        effect.processReplacing(&effect, inputs.data(), outputs.data(), length);
        for (size_t b = 0; b < buffers.size(); ++b)
            contents[b].insert(contents[b].end(), buffers[b].begin(), buffers[b].begin() + length);
        position += length;
    }
    return contents;
}

// The calls the wrapper gets for `lengths`: each cut into pieces of at most `blockSize` samples.
std::vector<int> piecesOf(const std::vector<int>& lengths, int blockSize)
{
    std::vector<int> pieces;
    for (int length : lengths)
        for (int start = 0; start < length; start += blockSize)
            pieces.push_back(std::min(blockSize, length - start));
    return pieces;
}

bool sameSamples(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Calls of one to four times the announced block, and lengths between.
const std::vector<int> kLengths{kBlockSize, 2 * kBlockSize, 4 * kBlockSize, 100, 3 * kBlockSize,
                                640,        kBlockSize};

// Hosts hand over their buffers in many ways. After an accepted arrangement some pass only its pointers:
// those pins alone are read and written (the reference shows the pins beyond it untouched). Some hand a null
// pointer or one buffer to several output pins, or process in place, and calls may be longer than the block
// announced (up to four times here). Every output comes out bit for bit as from separate buffers and calls
// cut to the announced block; a buffer shared by several output pins holds the last of them.
TEST(DeclaredPinsBuffers, AsHostsHandThemOver)
{
    const std::vector<HostCase> rows{
        {"{2,2}, its own buffers only", {2, 2}, {2, {2, 3}}},
        {"{1,4}, its own buffers only", {1, 4}, {1, {1, 2, 3, 4}}},
        {"{6,6}, its own buffers only", {6, 6}, {6, {6, 7, 8, 9, 10, 11}}},
        {"{2,2}, in place", {2, 2}, {2, {0, 1}}},
        {"{2,2}, a null output", {2, 2}, {2, {2, -1}}},
        {"{2,2}, both outputs on one buffer", {2, 2}, {2, {2, 2}}},
        {"no arrangement, in place", {}, {kPins, {0, 1, 2, 3, 4, 5, 6, 7}}},
        {"no arrangement, shared and null outputs", {}, {kPins, {8, 9, 10, 11, 12, 12, 12, -1}}},
    };
    const auto pieces = piecesOf(kLengths, kBlockSize);
    const int total = std::accumulate(kLengths.begin(), kLengths.end(), 0);
    const auto input = noise(kPins, total, 13u);

    std::map<std::pair<int, int>, Contents> references;
    const auto referenceFor = [&](Arrangement arrangement) -> const Contents&
    {
        const auto key = std::make_pair(arrangement.inputs, arrangement.outputs);
        if (references.count(key) == 0)
        {
            auto reference = start(arrangement);
            EXPECT_NE(reference.effect, nullptr);
            references[key] = reference.effect != nullptr
                                  ? run(*reference.effect, everyPinSeparate(), input, pieces)
                                  : Contents(2 * kPins);
            const Contents& contents = references[key];
            const int written = arrangement.outputs > 0 ? arrangement.outputs : kPins;
            for (int c = written; c < kPins; ++c)
                EXPECT_EQ(contents[static_cast<size_t>(kPins + c)],
                          std::vector<float>(static_cast<size_t>(total), 0.5f))
                    << "output " << c + 1 << " beyond {" << arrangement.inputs << "," << arrangement.outputs
                    << "}";
        }
        return references[key];
    };

    for (const HostCase& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Contents& reference = referenceFor(row.arrangement);
        auto started = start(row.arrangement);
        ASSERT_NE(started.effect, nullptr);
        const Contents contents = run(*started.effect, row.connection, input, kLengths);
        std::map<int, int> lastPinOfBuffer;
        for (size_t c = 0; c < row.connection.outputs.size(); ++c)
            if (row.connection.outputs[c] >= 0)
                lastPinOfBuffer[row.connection.outputs[c]] = static_cast<int>(c);
        for (const auto& [buffer, pin] : lastPinOfBuffer)
        {
            EXPECT_TRUE(sameSamples(contents[static_cast<size_t>(buffer)],
                                    reference[static_cast<size_t>(kPins + pin)]))
                << "buffer " << buffer << " (output " << pin + 1 << ")";
        }
        EXPECT_GT(juce::FloatVectorOperations::findMaximum(reference[kPins].data(), total), 0.0f);
    }
}

// A null input pin is outside the protocol too: it reads as silence, in calls of every length, and every
// output comes out bit for bit as from a host that handed over a silent buffer there.
TEST(DeclaredPinsBuffers, NullInputPinsReadAsSilence)
{
    const std::vector<HostCase> rows{
        {"{2,2}, the right input null", {2, 2}, {2, {2, 3}, {1}}},
        {"{6,6}, two inputs null", {6, 6}, {6, {6, 7, 8, 9, 10, 11}, {0, 5}}},
        {"no arrangement, six inputs null", {}, {kPins, {8, 9, 10, 11, 12, 13, 14, 15}, {2, 3, 4, 5, 6, 7}}},
    };
    const int total = std::accumulate(kLengths.begin(), kLengths.end(), 0);
    for (const HostCase& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto input = noise(kPins, total, 19u);
        for (const int c : row.connection.nullInputs)
            input.clear(c, 0, total);
        Connection silentBuffers = row.connection;
        silentBuffers.nullInputs.clear();

        auto reference = start(row.arrangement);
        auto started = start(row.arrangement);
        ASSERT_NE(reference.effect, nullptr);
        ASSERT_NE(started.effect, nullptr);
        const Contents expected = run(*reference.effect, silentBuffers, input, kLengths);
        const Contents contents = run(*started.effect, row.connection, input, kLengths);
        float loudest = 0.0f;
        for (const int buffer : row.connection.outputs)
        {
            const auto& samples = expected[static_cast<size_t>(buffer)];
            EXPECT_TRUE(sameSamples(contents[static_cast<size_t>(buffer)], samples)) << "buffer " << buffer;
            loudest = std::max(loudest, juce::FloatVectorOperations::findMaximum(samples.data(), total));
        }
        EXPECT_GT(loudest, 0.0f);
    }
}

// processReplacing while suspended is outside the protocol, but some hosts do it: the wrapper has released
// its channels then, so the call gets silence on the pins it may write. After the next resume the module
// processes again; a host that processes without ever resuming gets the resume the wrapper would make.
TEST(DeclaredPinsBuffers, SuspendedCallsGetSilence)
{
    const std::vector<HostCase> rows{
        {"no arrangement", {}, everyPinSeparate()},
        {"{2,2}, its own buffers only", {2, 2}, {2, {2, 3}}},
        {"{1,4}, a null output", {1, 4}, {1, {1, -1, 2, 3}}},
    };
    const auto input = noise(kPins, 16 * kBlockSize, 17u);
    const auto silent = [](const std::vector<float>& samples)
    { return std::all_of(samples.begin(), samples.end(), [](float x) { return x == 0.0f; }); };
    const auto sounding = [](const std::vector<float>& samples)
    {
        return std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); }) &&
               std::any_of(samples.begin(), samples.end(), [](float x) { return x != 0.0f && x != 0.5f; });
    };
    for (const HostCase& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto started = start(row.arrangement);
        ASSERT_NE(started.effect, nullptr);
        auto& effect = *started.effect;
        run(effect, row.connection, input, {kBlockSize});
        dispatch(effect, Vst2::effMainsChanged, 0, 0);
        const Contents suspended = run(effect, row.connection, input, {kBlockSize, 4 * kBlockSize, 7});
        dispatch(effect, Vst2::effMainsChanged, 0, 1);
        const Contents resumed = run(effect, row.connection, input, {kBlockSize, kBlockSize});
        for (const int buffer : row.connection.outputs)
        {
            if (buffer >= 0)
            {
                EXPECT_TRUE(silent(suspended[static_cast<size_t>(buffer)])) << "buffer " << buffer;
            }
        }
        // The first output carries the dry signal at once; the reverb reaches the others later.
        EXPECT_TRUE(sounding(resumed[static_cast<size_t>(row.connection.outputs[0])]));
    }

    auto neverResumed = freshInstance();
    ASSERT_NE(neverResumed, nullptr);
    auto& effect = *host::effectOf(*neverResumed);
    const Contents first = run(effect, everyPinSeparate(), input, {kBlockSize, 3 * kBlockSize});
    for (int c = 0; c < kPins; ++c)
        EXPECT_TRUE(sounding(first[static_cast<size_t>(kPins + c)])) << "output " << c + 1;
}

// A host outside the VST rules suspends, changes the rate, the block length and the arrangement and resumes
// on one thread while another keeps calling processReplacing and automating, at either process level: each
// such call waits for the processing call under way, and processing calls that come meanwhile answer silence,
// so the module neither crashes nor writes anything but finite samples, and it processes after the last
// resume.
TEST(DeclaredPinsBuffers, ResumesOnAnotherThreadDuringProcessingWaitForTheBlock)
{
    for (const bool offline : {true, false})
    {
        SCOPED_TRACE(offline ? "offline" : "real time");
        auto started = start({});
        ASSERT_NE(started.effect, nullptr);
        // The host answers the process level from this flag; the module asks it at each resume.
        started.instance->setNonRealtime(offline);
        auto& effect = *started.effect;
        const Connection connection = everyPinSeparate();
        const auto input = noise(kPins, 2 * kBlockSize, 23u);

        std::atomic<bool> stop{false};
        std::atomic<int> processed{0};
        std::atomic<bool> finite{true};
        std::thread audio(
            [&]
            {
                juce::Random random(5);
                while (!stop.load() && finite.load())
                {
                    // Automation of every parameter but the three bypass switches (23 to 25).
                    effect.setParameter(&effect, random.nextInt(23), random.nextFloat());
                    const Contents out = run(effect, connection, input, {kBlockSize});
                    for (const int buffer : connection.outputs)
                        if (!std::all_of(out[static_cast<size_t>(buffer)].begin(),
                                         out[static_cast<size_t>(buffer)].end(),
                                         [](float x) { return std::isfinite(x); }))
                            finite = false;
                    ++processed;
                }
            });
        constexpr int kCycles = 24;
        for (int cycle = 0; cycle < kCycles; ++cycle)
        {
            dispatch(effect, Vst2::effMainsChanged, 0, 0);
            dispatch(effect, Vst2::effSetSampleRate, 0, 0, nullptr, cycle % 2 == 0 ? 44100.0f : 48000.0f);
            dispatch(effect, Vst2::effSetBlockSize, 0, cycle % 3 == 0 ? kBlockSize / 2 : kBlockSize);
            const int channels = cycle % 4 < 2 ? 2 : 6;
            host::offerSpeakerArrangement(effect, channels, channels);
            dispatch(effect, Vst2::effMainsChanged, 0, 1);
            // Some blocks run between the changes.
            const int before = processed.load();
            while (processed.load() < before + 3 && finite.load())
                std::this_thread::yield();
        }
        stop = true;
        audio.join();
        EXPECT_TRUE(finite.load());
        EXPECT_GE(processed.load(), 3 * kCycles);
        // The automation may have left every level at its lowest: the dry signal at full level sounds.
        effect.setParameter(&effect, 0, 1.0f);
        const Contents after = run(effect, connection, input, {kBlockSize, kBlockSize});
        const auto& first = after[static_cast<size_t>(connection.outputs[0])];
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](float x) { return x != 0.0f && x != 0.5f; }));
    }
}

} // namespace
} // namespace kelm::hosttest
