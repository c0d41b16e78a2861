// Rebuild cost of the early reflections and of the post equaliser's linear-phase FIR. Both run off the audio
// thread on every change of their parameters; these figures say how long an editor drag waits for the sound.
#include "dsp/reverb/early_reflections.h"
#include "dsp/reverb/post_equalizer.h"

#include <benchmark/benchmark.h>

using namespace kelm::audio;

namespace
{

// Args: channels (in = out, default layouts), room size %, model.
void BM_BuildEarlyReflections(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const ChannelConfiguration layout(channels, 48000.0);
    EarlyReflectionSettings settings;
    settings.roomSize = static_cast<float>(state.range(1));
    settings.erType = static_cast<int>(state.range(2));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildEarlyReflections(settings, layout, layout));
}
BENCHMARK(BM_BuildEarlyReflections)
    ->ArgNames({"ch", "room", "model"})
    ->Args({2, 30, 2})  // defaults, stereo
    ->Args({6, 30, 2})  // defaults, 5.1
    ->Args({8, 30, 2})  // defaults, 7.1
    ->Args({2, 100, 9}) // longest responses: "Digital 2 (long)" at RoomSize 100
    ->Args({8, 100, 9})
    ->Unit(benchmark::kMillisecond);

void BM_PostEqualizerFir(benchmark::State& state)
{
    const PostEqualizerSettings settings;
    const int length = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(makePostEqualizerFir(settings, 48000.0, length, 2));
}
BENCHMARK(BM_PostEqualizerFir)->Arg(2048)->Arg(8192)->Unit(benchmark::kMicrosecond);

} // namespace
