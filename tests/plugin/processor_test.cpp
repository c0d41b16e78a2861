// The processor in process, over a scripted DSP object (what the host layer does with whatever the engine
// answers) and over the product's engine (identity, the 26 parameters).
#include "base_plug_in_processor.h"
#include "concurrent_host.h"
#include "quellarin_audio_processor.h"
#include "speaker_names.h"

#include "platform/environment.h"
#include "support/scratch_product.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

// One JUCE runtime for the whole program (the editor and the framework's listeners need a message
// manager), and an environment whose folders are all under one temporary root, so no settings file or preset
// of this machine reaches a test.
class JuceRuntime : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        scratch = std::make_unique<kqtest::ScratchEnvironment>("plugin_tests");
    }
    void TearDown() override
    {
        scratch.reset();
        runtime.reset();
    }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
    std::unique_ptr<kqtest::ScratchEnvironment> scratch;
};

[[maybe_unused]] auto* const kRuntime = ::testing::AddGlobalTestEnvironment(new JuceRuntime);

// A DSP object that records what the processor asks of it and answers as the test scripts. Parameters:
// 0 a level -48..18 (default 0), 1 a switch 0..1, 2 a frequency 20..20000 (default 1000).
class ScriptedDsp : public kelm::audio::BaseAudioProcessor
{
  public:
    struct Set
    {
        int index;
        float value;
        bool updateNow;
    };

    void getLatency(kelm::audio::LatencyInfo& info) override { info = latencyInfo; }

    void getParameterRange(int index, float& minimum, float& maximum) override
    {
        check(index);
        minimum = kRanges[index][0];
        maximum = kRanges[index][1];
    }
    float getParameter(int index) override
    {
        check(index);
        return values[static_cast<size_t>(index)];
    }
    void setParameter(int index, float value, bool updateNow) override
    {
        check(index);
        sets.push_back({index, value, updateNow});
        values[static_cast<size_t>(index)] = std::clamp(value, kRanges[index][0], kRanges[index][1]);
    }
    bool prepare(const kelm::audio::ChannelConfiguration& input,
                 const kelm::audio::ChannelConfiguration& output) override
    {
        ++prepares;
        return BaseAudioProcessor::prepare(input, output);
    }

    // Returns `returnLength` samples (the input's length when negative) on `returnChannels` channels (the
    // output configuration's when negative): channel c carries input channel 0 plus 1000 * calls.
    kelm::audio::Signal<float> process(const kelm::audio::Signal<float>& input) override
    {
        mxcsrSeen = _mm_getcsr();
        ++calls;
        const int channels = returnChannels >= 0 ? returnChannels : outputConfiguration.numChannels;
        const int length = returnLength >= 0 ? returnLength : input.numSamples;
        kelm::audio::Signal<float> out(channels, length);
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < length; ++n)
                out[c][n] = (n < input.numSamples ? input[0][n] : 0.0f) + 1000.0f * calls;
        return out;
    }

    // The rebuilds: how many ran, and whether one ran on another thread than the test's.
    void update() override
    {
        ++updates;
        if (std::this_thread::get_id() != testThread)
            updatesElsewhere.store(true);
    }

    kelm::audio::LatencyInfo latencyInfo{};
    std::atomic<int> updates{0};
    std::atomic<bool> updatesElsewhere{false};
    const std::thread::id testThread = std::this_thread::get_id();
    std::vector<float> values{0.0f, 0.0f, 1000.0f};
    std::vector<Set> sets;
    int prepares = 0;
    int calls = 0;
    int returnChannels = -1;
    int returnLength = -1;
    unsigned mxcsrSeen = 0;

  private:
    static constexpr float kRanges[3][2] = {{-48.0f, 18.0f}, {0.0f, 1.0f}, {20.0f, 20000.0f}};
    static void check(int index)
    {
        if (index < 0 || index > 2)
            throw std::out_of_range("Parameter index");
    }
};

class ScriptedProcessor : public BasePlugInProcessor
{
  public:
    ScriptedProcessor() : BasePlugInProcessor(new ScriptedDsp, "Scripted", "Scripted", "2.10")
    {
        addPlugInParameter(0, "Level", "dB", 0.1f);
        addPlugInParameter(1, "Switch", "", 1.0f);
        addPlugInParameter(2, "Frequency", "Hz", 1.0f);
    }
    ScriptedDsp& dsp() { return *static_cast<ScriptedDsp*>(getDspProcessor()); }
    juce::AudioProcessorEditor* createEditor() override
    {
        return new juce::GenericAudioProcessorEditor(*this);
    }
    bool hasEditor() const override { return true; }
};

struct RecordingListener : BasePlugInProcessor::Listener
{
    void processorStateChanged(int index) override
    {
        calls.push_back(index);
        if (onCall)
            onCall();
    }
    std::vector<int> calls;
    std::function<void()> onCall;
};

// What the framework tells the host.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back(index, value);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyReports;
    }
    std::vector<std::pair<int, float>> changes;
    int latencyReports = 0;
};

//==============================================================================
// Mapping and value texts

TEST(PlugInParameterTest, LinearAndLogarithmicMappingBothWays)
{
    ScriptedDsp dsp;
    struct Row
    {
        int dspIndex;
        int mode;
        float normalised;
        float value;
    };
    const Row rows[] = {
        {0, linearMapping, 0.0f, -48.0f},        {0, linearMapping, 0.5f, -15.0f},
        {0, linearMapping, 1.0f, 18.0f},         {2, linearMapping, 0.5f, 10010.0f},
        {2, logarithmicMapping, 0.0f, 20.0f},    {2, logarithmicMapping, 0.5f, 632.455532f},
        {2, logarithmicMapping, 1.0f, 20000.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.dspIndex << " mode " << row.mode << " at " << row.normalised);
        PlugInParameter p(&dsp, row.dspIndex, "P", "", 1.0f);
        p.mappingMode = row.mode;
        p.setNormalisedValue(row.normalised, false);
        EXPECT_NEAR(dsp.getParameter(row.dspIndex), row.value, std::abs(row.value) * 1e-5f);
        EXPECT_NEAR(p.getNormalisedValue(), row.normalised, 1e-5f);
    }
}

TEST(PlugInParameterTest, DefaultsComeFromTheDspObjectAtConstruction)
{
    ScriptedDsp dsp;
    PlugInParameter level(&dsp, 0, "Level", "dB", 0.1f);
    dsp.values[0] = 12.0f;
    EXPECT_EQ(level.defaultValue, 0.0f);
    EXPECT_FLOAT_EQ(level.defaultNormalisedValue, 48.0f / 66.0f);
    EXPECT_EQ(level.mappingMode, linearMapping);
}

TEST(PlugInParameterTest, UnknownMappingModeThrowsBeforeSettingAnything)
{
    ScriptedDsp dsp;
    PlugInParameter p(&dsp, 0, "P", "", 1.0f);
    p.mappingMode = 2;
    try
    {
        p.setNormalisedValue(0.5f, false);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Unknown mapping mode");
    }
    EXPECT_THROW(p.getNormalisedValue(), std::runtime_error);
    EXPECT_TRUE(dsp.sets.empty());
}

// Values a host may send: not finite is ignored, outside 0..1 is clamped before the mapping (the log
// mapping of -1 would otherwise be a value below the minimum, of NaN a NaN).
TEST(PlugInParameterTest, HostValuesAreGuardedBeforeTheMapping)
{
    ScriptedDsp dsp;
    for (const int mode : {linearMapping, logarithmicMapping})
    {
        PlugInParameter p(&dsp, 2, "P", "", 1.0f);
        p.mappingMode = mode;
        dsp.sets.clear();
        const float inf = std::numeric_limits<float>::infinity();
        for (const float v : {std::numeric_limits<float>::quiet_NaN(), inf, -inf})
            p.setNormalisedValue(v, false);
        EXPECT_TRUE(dsp.sets.empty());
        p.setNormalisedValue(-1.0f, false);
        p.setNormalisedValue(2.0f, false);
        ASSERT_EQ(dsp.sets.size(), 2u);
        EXPECT_FLOAT_EQ(dsp.sets[0].value, 20.0f);
        EXPECT_FLOAT_EQ(dsp.sets[1].value, 20000.0f);
    }
}

TEST(PlugInParameterTest, ValueTexts)
{
    ScriptedDsp dsp;
    PlugInParameter level(&dsp, 0, "Level", "dB", 0.1f);
    PlugInParameter toggle(&dsp, 1, "Switch", "", 1.0f);
    PlugInParameter frequency(&dsp, 2, "Frequency", "", 0.1f);
    const std::pair<const PlugInParameter*, std::pair<float, const char*>> rows[] = {
        {&level, {-15.0f, "-15.00 dB"}}, {&level, {0.0f, "0.00 dB"}},
        {&level, {-0.004f, "-0.00 dB"}}, {&toggle, {1.0f, "On "}},
        {&toggle, {0.5f, "Off "}},       {&toggle, {0.0f, "Off "}},
        {&frequency, {10.0f, "10.00 "}}, {&frequency, {19999.996f, "20000.00 "}},
    };
    for (const auto& [parameter, row] : rows)
        EXPECT_EQ(parameter->valueText(row.first), row.second);
}

//==============================================================================
// The processor's host operations over the scripted object

class ProcessorTest : public ::testing::Test
{
  protected:
    ScriptedProcessor processor;
};

TEST_F(ProcessorTest, VersionNumbers)
{
    EXPECT_EQ(BasePlugInProcessor::versionNumberOf("1.6.2"), 0x10602);
    EXPECT_EQ(BasePlugInProcessor::versionNumberOf("2.10"), 0x20A00);
    EXPECT_EQ(BasePlugInProcessor::versionNumberOf(""), 0);
    EXPECT_EQ(BasePlugInProcessor::versionNumberOf("3"), 0x30000);
    EXPECT_EQ(processor.getVersionNumber(), 0x20A00);
}

TEST_F(ProcessorTest, IndicesOutsideTheList)
{
    RecordingListener listener;
    processor.addListener(&listener);
    for (const int index : {-1, 3})
    {
        EXPECT_EQ(processor.getParameterName(index), "");
        EXPECT_EQ(processor.getParameter(index), -1.0f);
        EXPECT_EQ(processor.getParameterText(index), "");
        EXPECT_EQ(processor.getParameterDefaultValue(index), 0.0f);
        processor.setParameter(index, 0.3f);
        processor.resetParameterToDefault(index, true);
        EXPECT_EQ(processor.getProgramName(index), "");
        EXPECT_EQ(processor.getDspParameterIndex(index), -1);
    }
    EXPECT_EQ(processor.findParameterIndex(7), -1);
    EXPECT_EQ(processor.findParameterForDspIndex(7), nullptr);
    EXPECT_TRUE(processor.dsp().sets.empty());
    EXPECT_TRUE(listener.calls.empty());
    processor.removeListener(&listener);
}

// A host change sets the value, rebuilds at once while no editor is open (only marks it while one is), and
// tells every listener once; a value that is not finite does nothing at all.
TEST_F(ProcessorTest, SetParameterUpdatesAndNotifies)
{
    RecordingListener a, b;
    processor.addListener(&a);
    processor.addListener(&b);
    processor.setParameter(0, 0.5f);
    ASSERT_EQ(processor.dsp().sets.size(), 1u);
    EXPECT_EQ(processor.dsp().sets[0].value, -15.0f);
    EXPECT_TRUE(processor.dsp().sets[0].updateNow);
    EXPECT_EQ(processor.getParameterText(0), "-15.00 dB");
    EXPECT_EQ(a.calls, std::vector<int>{0});
    EXPECT_EQ(b.calls, std::vector<int>{0});

    processor.setParameter(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(processor.dsp().sets.size(), 1u);
    EXPECT_EQ(a.calls.size(), 1u);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    ASSERT_NE(processor.getActiveEditor(), nullptr);
    processor.setParameter(2, 1.0f);
    EXPECT_FALSE(processor.dsp().sets.back().updateNow);
    processor.editorBeingDeleted(editor.get());
    editor.reset();
    processor.setParameter(2, 0.0f);
    EXPECT_TRUE(processor.dsp().sets.back().updateNow);
    processor.removeListener(&a);
    processor.removeListener(&b);
}

// Threads of this process (Linux: one entry per thread).
int threadCount()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator{}));
}

// Where a host change's rebuild runs: at once before the first prepare and offline; on the rebuild worker
// while the host processes in real time (the caller may be its audio thread); nowhere while suspended (the
// next prepare rebuilds). Preparing and releasing again and again leaves no thread behind.
TEST_F(ProcessorTest, RebuildsRunWhereTheHostsModeAsks)
{
    processor.setParameter(0, 0.1f);
    EXPECT_TRUE(processor.dsp().sets.back().updateNow);

    processor.prepareToPlay(48000.0, 256);
    ASSERT_TRUE(processor.isRebuildingOnWorker());
    const int before = processor.dsp().updates.load();
    processor.setParameter(0, 0.2f);
    EXPECT_FALSE(processor.dsp().sets.back().updateNow);
    processor.waitForRebuilds();
    EXPECT_GT(processor.dsp().updates.load(), before);
    EXPECT_TRUE(processor.dsp().updatesElsewhere.load());

    processor.releaseResources();
    EXPECT_FALSE(processor.isRebuildingOnWorker());
    const int suspended = processor.dsp().updates.load();
    processor.setParameter(0, 0.3f);
    processor.resetParameterToDefault(0, false);
    EXPECT_FALSE(processor.dsp().sets.back().updateNow);
    EXPECT_EQ(processor.dsp().updates.load(), suspended);

    processor.setNonRealtime(true);
    processor.prepareToPlay(48000.0, 256);
    EXPECT_FALSE(processor.isRebuildingOnWorker());
    processor.setParameter(0, 0.4f);
    EXPECT_TRUE(processor.dsp().sets.back().updateNow);
    processor.setNonRealtime(false);
    EXPECT_TRUE(processor.isRebuildingOnWorker());
    processor.releaseResources();

    const int threads = threadCount();
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        processor.prepareToPlay(48000.0, 64);
        if (cycle % 100 == 0)
            processor.setParameter(0, 0.01f * static_cast<float>(cycle % 97));
        processor.releaseResources();
    }
    EXPECT_EQ(threadCount(), threads);
}

// The framework's parameter objects are the processor's operations seen from the host.
TEST_F(ProcessorTest, FrameworkParametersForwardToTheRecords)
{
    auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 3);
    EXPECT_EQ(parameters[0]->getName(100), "Level");
    EXPECT_EQ(parameters[0]->getLabel(), "");
    parameters[0]->setValue(0.5f);
    EXPECT_EQ(parameters[0]->getCurrentValueAsText(), "-15.00 dB");
    EXPECT_EQ(parameters[0]->getValue(), 0.5f);
    EXPECT_EQ(parameters[0]->getText(1.0f, 100), "18.00 dB");
    EXPECT_FLOAT_EQ(parameters[0]->getValueForText("-15 dB"), 0.5f);
    EXPECT_EQ(parameters[1]->getValueForText("On"), 1.0f);
    EXPECT_FLOAT_EQ(parameters[0]->getDefaultValue(), 48.0f / 66.0f);
    EXPECT_TRUE(parameters[0]->isAutomatable());
    EXPECT_FALSE(parameters[0]->isMetaParameter());
}

TEST_F(ProcessorTest, ResetToDefaultReportsToTheHostOnlyWhenAsked)
{
    HostListener host;
    RecordingListener listener;
    processor.addListener(&listener);
    processor.addListener(&host);
    processor.setParameter(2, 1.0f);
    listener.calls.clear();

    processor.resetParameterToDefault(2, false);
    EXPECT_EQ(processor.dsp().values[2], 1000.0f);
    EXPECT_TRUE(host.changes.empty());
    processor.setParameter(2, 1.0f);
    listener.calls.clear();
    processor.resetParameterToDefault(2, true);
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].first, 2);
    EXPECT_FLOAT_EQ(host.changes[0].second, (1000.0f - 20.0f) / 19980.0f);
    EXPECT_TRUE(listener.calls.empty());
    processor.removeListener(&host);
    processor.removeListener(&listener);
}

// Walked from the last registered to the first; a listener may remove itself during its call, and every
// other listener is still called exactly once; one added during the walk waits for the next one.
TEST_F(ProcessorTest, ListenerWalk)
{
    std::vector<char> order;
    RecordingListener a, b, c, late;
    a.onCall = [&] { order.push_back('a'); };
    b.onCall = [&]
    {
        order.push_back('b');
        processor.removeListener(&b);
        processor.addListener(&late);
    };
    c.onCall = [&] { order.push_back('c'); };
    processor.addListener(static_cast<BasePlugInProcessor::Listener*>(nullptr));
    processor.addListener(&a);
    processor.addListener(&b);
    processor.addListener(&a); // already there
    processor.addListener(&c);

    processor.setParameter(0, 0.1f);
    EXPECT_EQ(order, (std::vector<char>{'c', 'b', 'a'}));
    EXPECT_TRUE(late.calls.empty());
    processor.setParameter(0, 0.2f);
    EXPECT_EQ(order, (std::vector<char>{'c', 'b', 'a', 'c', 'a'}));
    EXPECT_EQ(late.calls, std::vector<int>{0});
    EXPECT_EQ(a.calls.size(), 2u);
    for (auto* l : {&a, &c, &late})
        processor.removeListener(l);
}

// A registration from another thread waits for a notification walk to end, so a listener that has
// unregistered is never called afterwards.
TEST_F(ProcessorTest, UnregisteringWaitsForARunningNotification)
{
    std::atomic<bool> inside{false}, removed{false}, calledAfterRemoval{false};
    RecordingListener slow;
    slow.onCall = [&]
    {
        if (removed)
            calledAfterRemoval = true;
        inside = true;
        juce::Thread::sleep(50);
    };
    processor.addListener(&slow);
    std::thread notifier([&] { processor.setParameter(0, 0.3f); });
    while (!inside)
        std::this_thread::yield();
    processor.removeListener(&slow);
    removed = true;
    notifier.join();
    processor.setParameter(0, 0.4f);
    EXPECT_FALSE(calledAfterRemoval);
    EXPECT_EQ(slow.calls.size(), 1u);
}

//==============================================================================
// The audio path

class AudioPathTest : public ProcessorTest
{
  protected:
    juce::AudioBuffer<float> run(int samples, float first)
    {
        juce::AudioBuffer<float> buffer(2, samples);
        for (int n = 0; n < samples; ++n)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, n, first + static_cast<float>(n));
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        return buffer;
    }
};

TEST_F(AudioPathTest, WithoutOutputDelayTheResultPassesStraightThrough)
{
    processor.prepareToPlay(48000.0, 256);
    EXPECT_EQ(processor.dsp().blockSize, 256);
    EXPECT_EQ(processor.getLatencySamples(), 0);
    const auto out = run(256, 0.0f);
    EXPECT_EQ(out.getSample(0, 0), 1000.0f);
    EXPECT_EQ(out.getSample(1, 255), 1255.0f);
}

// A DSP object with an output delay: the host hears it delayed through a line primed with silence, and the
// latency covers both parts; a change of the latency alone is reported while processing, a change of the
// output delay re-primes the line without a report.
TEST_F(AudioPathTest, OutputDelayLineAndLatencyReports)
{
    HostListener host;
    processor.addListener(&host);
    processor.dsp().latencyInfo.outputDelay = 64;
    processor.prepareToPlay(48000.0, 256);
    EXPECT_EQ(processor.getLatencySamples(), 64);

    auto out = run(256, 0.0f);
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ(out.getSample(1, n), 0.0f) << n;
    EXPECT_EQ(out.getSample(1, 64), 1000.0f);
    EXPECT_EQ(out.getSample(1, 255), 1191.0f);
    out = run(256, 0.0f);
    EXPECT_EQ(out.getSample(0, 0), 1192.0f);
    EXPECT_EQ(out.getSample(0, 64), 2000.0f);

    processor.dsp().latencyInfo.latency = 10;
    const int reportsBefore = host.latencyReports;
    run(256, 0.0f);
    EXPECT_EQ(processor.getLatencySamples(), 74);
    EXPECT_GT(host.latencyReports, reportsBefore);

    processor.dsp().latencyInfo.outputDelay = 32;
    out = run(256, 0.0f);
    EXPECT_EQ(processor.getLatencySamples(), 74);
    for (int n = 0; n < 32; ++n)
        ASSERT_EQ(out.getSample(0, n), 0.0f) << n;
    EXPECT_EQ(out.getSample(0, 32), 4000.0f);

    // An empty result: the line keeps what it has and the block is silent.
    processor.dsp().returnLength = 0;
    out = run(128, 0.0f);
    EXPECT_EQ(out.getMagnitude(0, 128), 0.0f);
    processor.dsp().returnLength = -1;
    out = run(32, 0.0f);
    EXPECT_EQ(out.getSample(0, 0), 4224.0f);
    processor.removeListener(&host);
}

// A DSP object that returns fewer channels than the output has: those channels are silent, nothing is read
// past what it returned.
TEST_F(AudioPathTest, MissingChannelsBecomeSilence)
{
    processor.prepareToPlay(48000.0, 64);
    processor.dsp().returnChannels = 1;
    const auto out = run(64, 5.0f);
    EXPECT_EQ(out.getSample(0, 0), 1005.0f);
    EXPECT_EQ(out.getMagnitude(1, 0, 64), 0.0f);
    processor.dsp().returnChannels = -1;
    processor.dsp().returnLength = 10;
    EXPECT_EQ(run(64, 5.0f).getMagnitude(0, 64), 0.0f);
}

// The DSP object runs with flush-to-zero and denormals-are-zero, whatever the host's thread had, and the
// host's mode is back afterwards.
TEST_F(AudioPathTest, ProcessBlockFlushesDenormals)
{
    processor.prepareToPlay(48000.0, 64);
    constexpr unsigned kFtzDaz = 0x8040;
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved & ~kFtzDaz);
    run(64, 0.0f);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(processor.dsp().mxcsrSeen & kFtzDaz, kFtzDaz);
    EXPECT_EQ(after & kFtzDaz, 0u);
}

//==============================================================================
// Channel configurations

TEST_F(ProcessorTest, AcceptsExactlyTheThirtySixPairs)
{
    int accepted = 0;
    for (int inputs = 0; inputs <= 9; ++inputs)
        for (int outputs = 0; outputs <= 9; ++outputs)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add(juce::AudioChannelSet::discreteChannels(inputs));
            layout.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(outputs));
            const bool expected = inputs >= 1 && outputs <= 8 && (inputs == outputs || inputs < outputs);
            EXPECT_EQ(processor.checkBusesLayoutSupported(layout), expected) << inputs << "," << outputs;
            accepted += expected ? 1 : 0;
        }
    EXPECT_EQ(accepted, 36);
}

// prepareToPlay hands the DSP object the speakers the buses name, or the default layouts when they name
// none; the two sides are decided independently.
TEST_F(ProcessorTest, PrepareBuildsBothConfigurationsFromTheBuses)
{
    using kelm::audio::SpeakerKind;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::create5point1());
    ASSERT_TRUE(processor.setBusesLayout(layout));
    processor.prepareToPlay(44100.0, 128);
    const auto& in = processor.dsp().inputConfiguration;
    const auto& out = processor.dsp().outputConfiguration;
    ASSERT_EQ(in.numChannels, 1);
    EXPECT_EQ(in.sampleRate, 44100.0);
    EXPECT_EQ(static_cast<int>(in.speakers[0].kind), static_cast<int>(SpeakerKind::monoSpeaker));
    ASSERT_EQ(out.numChannels, 6);
    EXPECT_EQ(out.speakers[3], parseSpeakerName("Lfe"));
    EXPECT_EQ(out.speakers[4], parseSpeakerName("Ls"));

    layout.inputBuses.getReference(0) = juce::AudioChannelSet::discreteChannels(1);
    ASSERT_TRUE(processor.setBusesLayout(layout));
    processor.prepareToPlay(48000.0, 128);
    EXPECT_TRUE(processor.dsp().inputConfiguration.speakers ==
                kelm::audio::ChannelConfiguration(1, 48000.0).speakers);
    EXPECT_EQ(processor.dsp().outputConfiguration.speakers[3], parseSpeakerName("Lfe"));
}

//==============================================================================
// The product

class ProductTest : public ::testing::Test
{
  protected:
    void SetUp() override { processor.reset(dynamic_cast<QuellarinAudioProcessor*>(createPluginFilter())); }
    std::unique_ptr<QuellarinAudioProcessor> processor;
};

TEST_F(ProductTest, Identity)
{
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->getName(), "Kelm Quellarin");
    EXPECT_EQ(processor->getPlugInName(), "Quellarin");
    EXPECT_EQ(processor->getVersionNumber(), 0x10602);
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->silenceInProducesSilenceOut());
    EXPECT_TRUE(processor->hasEditor());
    EXPECT_EQ(processor->getInputChannelName(0), "1");
    EXPECT_EQ(processor->getOutputChannelName(7), "8");
    EXPECT_TRUE(processor->isInputChannelStereoPair(3));
    EXPECT_TRUE(processor->isOutputChannelStereoPair(5));
    // The factory's first call started the library on this thread: denormals flushed.
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
}

// The records bind host index i to engine index i, read their defaults from the engine as constructed, and
// show the engine's values in the engine's units.
TEST_F(ProductTest, TheTwentySixParameters)
{
    // The names hosts store automation under, in host index order: a rename or reorder breaks saved sessions.
    const char* const names[26] = {"DryLevel",         "ReverbLevel",    "ReverbTime",      "LowBoost",
                                   "CrossOverFreq",    "CutOffFreq",     "PreDelay",        "RoomSize",
                                   "StereoSpread",     "ModulationRate", "ModulationDepth", "ERLevel",
                                   "ERType",           "PostHPCutOff",   "PostHPSlope",     "PostLSCutOff",
                                   "PostLSGain",       "PostLSSlope",    "PostHSCutOff",    "PostHSGain",
                                   "PostHSSlope",      "PostLPCutOff",   "PostLPSlope",     "BypassDrySignal",
                                   "BypassLateReverb", "BypassER"};
    // The units of the value texts and the steps of controls; the equaliser's and the switches' texts have
    // no unit.
    const char* const units[26] = {"dB", "dB", "sec", "%", "Hz", "Hz", "ms", "%", "%", "Hz", "%", "dB", "",
                                   "",   "",   "",    "",  "",   "",   "",   "",  "",  "",   "",  "",   ""};
    const float intervals[26] = {0.1f, 0.1f, 0.01f, 1.0f, 1.0f, 1.0f, 1.0f, 0.1f, 0.1f,
                                 0.1f, 0.1f, 0.1f,  0.1f, 1.0f, 0.1f, 1.0f, 0.1f, 0.1f,
                                 1.0f, 0.1f, 0.1f,  1.0f, 0.1f, 1.0f, 1.0f, 1.0f};
    auto& p = *processor;
    ASSERT_EQ(p.getNumParameters(), 26);
    auto* engine = p.getDspProcessor();
    for (int i = 0; i < 26; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.getParameterName(i), names[i]);
        const PlugInParameter* record = p.findParameterForDspIndex(i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->unit, units[i]);
        EXPECT_EQ(record->interval, intervals[i]);
        EXPECT_EQ(record->mappingMode, linearMapping);
        EXPECT_EQ(record->isSwitch(), i >= 23);
        EXPECT_EQ(p.getDspParameterIndex(i), i);
        EXPECT_EQ(p.findParameterIndex(i), i);
        float min = 0, max = 0;
        engine->getParameterRange(i, min, max);
        EXPECT_FLOAT_EQ(p.getParameterDefaultValue(i), (engine->getParameter(i) - min) / (max - min));
    }
    EXPECT_EQ(p.getParameterName(3), "LowBoost");
    EXPECT_EQ(p.getParameterName(26), "");
    EXPECT_FLOAT_EQ(p.getParameterDefaultValue(0), 48.0f / 66.0f);

    p.setParameter(0, 0.5f);
    EXPECT_EQ(engine->getParameter(0), -15.0f);
    EXPECT_EQ(p.getParameterText(0), "-15.00 dB");
    EXPECT_EQ(p.getParameterText(2), "2.00 sec");
    EXPECT_EQ(p.getParameterText(12), "2.00 ");
    p.setParameter(12, 1.0f);
    EXPECT_EQ(p.getParameterText(12), "10.00 ");
    p.setParameter(25, 1.0f);
    EXPECT_EQ(p.getParameterText(25), "On ");
    EXPECT_EQ(p.getParameterText(24), "Off ");
    // The default stays the engine's constructor value.
    EXPECT_FLOAT_EQ(p.getParameterDefaultValue(0), 48.0f / 66.0f);
}

} // namespace

namespace
{

// Runs `samples` samples of seeded noise through the processor as the host's audio thread would, in blocks
// of `blockSize` (the processor prepared for at least that); false at the first block with a sample that is
// not finite.
bool rendersFinite(juce::AudioProcessor& p, int samples, int blockSize, juce::Random& random)
{
    const int channels = std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += blockSize)
    {
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < blockSize; ++n)
                buffer.setSample(c, n, random.nextFloat() - 0.5f);
        p.processBlock(buffer, midi);
        for (int c = 0; c < p.getTotalNumOutputChannels(); ++c)
            for (int n = 0; n < blockSize; ++n)
                if (!std::isfinite(buffer.getSample(c, n)))
                    return false;
    }
    return true;
}

// A seeded mutation loop over what a host may send: any index, any 32-bit pattern as the value. Every
// parameter stays a finite normalised value with a text. Every hundred changes the values are held for a
// second of audio: most of them sit at a range end, so the engine meets ends of several parameters together,
// and every sample stays finite.
TEST_F(ProductTest, SeededHostValueFuzz)
{
    auto& p = *processor;
    p.prepareToPlay(48000.0, 512);
    juce::Random noise(7);
    // With an editor open the engine only marks its rebuilds; one update before rendering does them all.
    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
    juce::Random random(20261216);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              -1.0f,
                              2.0f,
                              0.0f,
                              1.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -0.0f,
                              0.5f};
    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        const int index = random.nextInt(juce::Range<int>(-2, 29));
        float value;
        if (random.nextBool())
            value = specials[random.nextInt(static_cast<int>(std::size(specials)))];
        else
        {
            const juce::uint32 bits = static_cast<juce::uint32>(random.nextInt());
            std::memcpy(&value, &bits, sizeof(value));
        }
        p.setParameter(index, value);
        if (iteration % 100 == 99)
        {
            p.getDspProcessor()->update();
            ASSERT_TRUE(rendersFinite(p, 48000, 512, noise)) << "held after change " << iteration;
        }
        if (index < 0 || index >= 26)
            continue;
        const float normalised = p.getParameter(index);
        ASSERT_TRUE(std::isfinite(normalised)) << index << " after " << value;
        ASSERT_GE(normalised, 0.0f) << index << " after " << value;
        ASSERT_LE(normalised, 1.0f) << index << " after " << value;
        ASSERT_TRUE(p.getParameterText(index).isNotEmpty());
    }
    p.editorBeingDeleted(editor.get());
    editor.reset();
    p.getDspProcessor()->update();

    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, n)));
    }
}

// Hosts park parameters at their range ends, several at once. A hundred seeded corner vectors (every
// parameter at 0 or 1) on one instance, each held for three quarters of a second of noise (the feedback
// reaches the output within that even behind the longest pre-delay in the largest room), at three rates and
// layouts: every sample stays finite.
struct CornerSetting
{
    double rate;
    juce::AudioChannelSet channels;
};

void PrintTo(const CornerSetting& s, std::ostream* os)
{
    *os << s.rate << " Hz, " << s.channels.size() << " channels";
}

class SeededCornerVectors : public ProductTest, public ::testing::WithParamInterface<CornerSetting>
{
};

TEST_P(SeededCornerVectors, KeepTheOutputFinite)
{
    auto& p = *processor;
    const CornerSetting& setting = GetParam();
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference(0) = setting.channels;
    layout.outputBuses.getReference(0) = setting.channels;
    ASSERT_TRUE(p.setBusesLayout(layout));
    p.prepareToPlay(setting.rate, 512);
    // With an editor open the engine only marks its expensive rebuilds; one update per vector does them.
    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
    juce::Random random(2029 + setting.channels.size());
    for (int vector = 0; vector < 100; ++vector)
    {
        juce::String ends;
        for (int i = 0; i < 26; ++i)
        {
            const bool top = random.nextBool();
            p.setParameter(i, top ? 1.0f : 0.0f);
            ends << (top ? "1" : "0");
        }
        p.getDspProcessor()->update();
        ASSERT_TRUE(rendersFinite(p, static_cast<int>(setting.rate * 0.75), 512, random))
            << "parameters " << ends;
    }
    p.editorBeingDeleted(editor.get());
}

INSTANTIATE_TEST_SUITE_P(Layouts, SeededCornerVectors,
                         ::testing::Values(CornerSetting{48000.0, juce::AudioChannelSet::stereo()},
                                           CornerSetting{44100.0, juce::AudioChannelSet::mono()},
                                           CornerSetting{32000.0, juce::AudioChannelSet::quadraphonic()}),
                         [](const auto& info)
                         {
                             return std::to_string(static_cast<int>(info.param.rate)) + "Hz" +
                                    std::to_string(info.param.channels.size()) + "ch";
                         });

} // namespace

namespace
{

// A host change rebuilds the early reflections inside the call while no editor is open; while one is, it
// only marks them and the editor's timer (the engine's update) does the work.
TEST_F(ProductTest, HostChangesRebuildAtOnceOnlyWithoutAnEditor)
{
    auto& p = *processor;
    auto* engine = dynamic_cast<kelm::audio::Reverberation*>(p.getDspProcessor());
    ASSERT_NE(engine, nullptr);
    p.setParameter(12, 0.5f);
    EXPECT_FALSE(engine->isEarlyDirty());

    std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditorIfNeeded());
    p.setParameter(12, 0.8f);
    EXPECT_TRUE(engine->isEarlyDirty());
    EXPECT_EQ(engine->getParameter(12), 8.0f);
    engine->update();
    EXPECT_FALSE(engine->isEarlyDirty());
    p.editorBeingDeleted(editor.get());
}

// An offline render (the host's process level) rebuilds at once, inside the host's call: automated during
// the render, the output is bit for bit what the engine gives when every change is rebuilt synchronously at
// the same block, so exports do not depend on timing.
TEST_F(ProductTest, OfflineRendersRebuildSynchronously)
{
    auto& p = *processor;
    p.setNonRealtime(true);
    p.prepareToPlay(48000.0, 256);
    EXPECT_FALSE(p.isRebuildingOnWorker());
    auto* engine = p.getDspProcessor();

    kelm::audio::Reverberation reference;
    for (int i = 0; i < 26; ++i)
        reference.setParameter(i, engine->getParameter(i), false);
    reference.blockSize = 256;
    ASSERT_TRUE(reference.prepare(engine->inputConfiguration, engine->outputConfiguration));
    reference.reset();

    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    juce::Random random(9);
    kelm::audio::Signal<float> input(2, 256);
    const std::pair<int, float> changes[] = {{12, 0.9f}, {7, 0.8f}, {16, 0.2f}, {2, 0.6f}, {11, 0.3f}};
    for (int block = 0; block < 60; ++block)
    {
        if (block % 10 == 5)
        {
            const auto [index, value] = changes[(block / 10) % 5];
            p.setParameter(index, value);
            reference.setParameter(index, engine->getParameter(index), true);
        }
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 256; ++n)
                buffer.setSample(c, n, input[c][n] = 0.2f * (2.0f * random.nextFloat() - 1.0f));
        p.processBlock(buffer, midi);
        const kelm::audio::Signal<float> expected = reference.process(input);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(std::memcmp(buffer.getReadPointer(c), expected[c], 256 * sizeof(float)), 0)
                << "block " << block << ", channel " << c;
    }
}

} // namespace

namespace
{

// The threads a host brings at once: audio blocks on one, automation on another, an editor registering and
// unregistering its listener on a third. The audio stays finite and every listener call reaches a
// registered listener.
TEST_F(ProductTest, AudioAutomationAndListenersAtOnce)
{
    auto& p = *processor;
    p.prepareToPlay(48000.0, 256);
    std::atomic<bool> registered{false};
    std::atomic<int> strayCalls{0};
    RecordingListener listener;
    listener.onCall = [&]
    {
        if (!registered)
            ++strayCalls;
    };

    const bool finite = plugin_test::processWhileAutomatingAnd(p, 200, 7,
                                                               [&]
                                                               {
                                                                   registered = true;
                                                                   p.addListener(&listener);
                                                                   std::this_thread::yield();
                                                                   p.removeListener(&listener);
                                                                   registered = false;
                                                               });
    EXPECT_TRUE(finite);
    EXPECT_EQ(strayCalls, 0);
}

} // namespace
