// The editor window's costs without a display: opening (construction with every control read from the
// engine, the graphs computed; destruction included), an idle timer tick, and a tick that refreshes every
// control after a change made elsewhere. The timer ticks ten times a second, so an idle editor costs ten
// idle ticks per second of one core.
#include "editor/quellarin_audio_processor_editor.h"
#include "support/scratch_product.h"

#include "dsp/reverb/reverberation.h"
#include "platform/environment.h"
#include "plugin/quellarin_audio_processor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The real processor at 48 kHz, with settings and presets in a temporary folder.
class Session
{
  public:
    Session() : processor(std::make_unique<QuellarinAudioProcessor>(new kelm::audio::Reverberation()))
    {
        processor->setRateAndBufferSizeDetails(48000.0, 512);
        processor->prepareToPlay(48000.0, 512);
    }

    const kqtest::ScratchEnvironment scratch{"kq_editor_bench"};
    std::unique_ptr<QuellarinAudioProcessor> processor;
};

void BM_EditorOpen(benchmark::State& state)
{
    Session session;
    for (auto _ : state)
    {
        auto editor = std::make_unique<QuellarinAudioProcessorEditor>(*session.processor);
        benchmark::DoNotOptimize(editor.get());
    }
}
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);

void BM_EditorIdleTick(benchmark::State& state)
{
    Session session;
    QuellarinAudioProcessorEditor editor(*session.processor);
    editor.stopTimer();
    editor.timerCallback(); // the rebuilds left from the construction
    for (auto _ : state)
        editor.timerCallback();
}
BENCHMARK(BM_EditorIdleTick)->Unit(benchmark::kMicrosecond);

void BM_EditorRefreshTick(benchmark::State& state)
{
    Session session;
    QuellarinAudioProcessorEditor editor(*session.processor);
    editor.stopTimer();
    editor.timerCallback();
    for (auto _ : state)
    {
        editor.processorStateChanged(-1);
        editor.timerCallback();
    }
}
BENCHMARK(BM_EditorRefreshTick)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
