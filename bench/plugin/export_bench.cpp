// Exports through the module as hosts make them: a host that answers 0 to the process-level query renders an
// automated passage at real time's pace, at 4x and unpaced, and is compared with the render of a host that
// says it renders offline (the same bits are the goal wherever the stream runs ahead); and what telling the
// two kinds of host apart costs a block.
#include "layout.h"
#include "plugin_loader.h"
#include "vst2_access.h"

#include "dsp/signal/stream_pace.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr double kSampleRate = 48000.0;

struct Change
{
    int block;
    int parameter;
    float value;
};

// ERLevel, ERType, RoomSize, ReverbTime, a post-equaliser gain and PreDelay, three of them set before the
// first block.
const std::vector<Change> kAutomation{
    {0, 7, 0.6f},   {0, 2, 0.1f},    {0, 12, 0.5f},   {30, 11, 0.4f}, {45, 12, 0.9f},
    {60, 7, 0.2f},  {75, 2, 0.3f},   {90, 16, 0.8f},  {105, 6, 0.1f}, {120, 19, 0.2f},
    {140, 12, 0.1f}, {155, 7, 0.45f}, {170, 11, 0.7f},
};

// A render of noise (then its tail) with the automation above; speed 0 is unpaced, a negative speed says
// offline (process level 4).
juce::AudioBuffer<float> render(int channels, int blockLength, double speed, int blocks)
{
    juce::String error;
    auto plugin = kelm::host::loadVst2Plugin(QUELLARIN_MODULE_PATH, kSampleRate, blockLength, error);
    if (plugin == nullptr || !kelm::host::negotiateLayout(*plugin, channels, channels).applied)
        return {};
    plugin->setNonRealtime(speed < 0.0);
    plugin->prepareToPlay(kSampleRate, blockLength);
    Vst2::AEffect* effect = kelm::host::effectOf(*plugin);
    juce::AudioBuffer<float> output(channels, blocks * blockLength);
    juce::AudioBuffer<float> buffer(channels, blockLength);
    juce::MidiBuffer midi;
    juce::Random random(9);
    const auto start = Clock::now();
    std::size_t next = 0;
    for (int block = 0; block < blocks; ++block)
    {
        for (; next < kAutomation.size() && kAutomation[next].block <= block; ++next)
            effect->setParameter(effect, kAutomation[next].parameter, kAutomation[next].value);
        const double position = static_cast<double>(block) * blockLength;
        if (speed > 0.0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(position / kSampleRate / speed)));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockLength; ++i)
                buffer.setSample(c, i, position < kSampleRate ? 0.2f * (2.0f * random.nextFloat() - 1.0f) : 0.0f);
        plugin->processBlock(buffer, midi);
        for (int c = 0; c < channels; ++c)
            output.copyFrom(c, block * blockLength, buffer, c, 0, blockLength);
    }
    plugin->releaseResources();
    return output;
}

// Counters: the largest difference from the offline render, whether every sample is the same, and whether
// two renders at this speed are the same.
void BM_ExportAgainstOffline(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const double speed = static_cast<double>(state.range(1));
    constexpr int blockLength = 512;
    constexpr int blocks = 200;
    const juce::AudioBuffer<float> offline = render(channels, blockLength, -1.0, blocks);
    double worst = 0.0;
    bool equal = true;
    bool repeatable = true;
    for (auto _ : state)
    {
        const juce::AudioBuffer<float> a = render(channels, blockLength, speed, blocks);
        const juce::AudioBuffer<float> b = render(channels, blockLength, speed, blocks);
        if (a.getNumSamples() != offline.getNumSamples() || b.getNumSamples() != offline.getNumSamples())
        {
            state.SkipWithError("render failed");
            return;
        }
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < offline.getNumSamples(); ++i)
            {
                const double d = std::abs(static_cast<double>(a.getSample(c, i)) - offline.getSample(c, i));
                worst = std::max(worst, d);
                equal = equal && d == 0.0;
                repeatable = repeatable && a.getSample(c, i) == b.getSample(c, i);
            }
    }
    state.counters["max_diff"] = worst;
    state.counters["equal"] = equal ? 1.0 : 0.0;
    state.counters["repeatable"] = repeatable ? 1.0 : 0.0;
}
// Speed 1 and 4 are multiples of real time; 0 is unpaced.
BENCHMARK(BM_ExportAgainstOffline)
    ->ArgsProduct({{2, 8}, {1, 4, 0}})
    ->ArgNames({"ch", "speed"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The pace's share of a block: two clock reads and the lead's update.
void BM_StreamPacePerBlock(benchmark::State& state)
{
    kelm::audio::StreamPace pace;
    pace.restart(kSampleRate, 64);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pace.begin(64, Clock::now()));
        pace.end(Clock::now());
    }
}
BENCHMARK(BM_StreamPacePerBlock)->Unit(benchmark::kNanosecond);

} // namespace
