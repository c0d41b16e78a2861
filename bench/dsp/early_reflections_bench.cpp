// Rebuild cost of the early reflections and of the post equaliser's linear-phase FIR. Both run off the audio
// thread on every change of their parameters; these figures say how long an editor drag waits for the sound.
#include "dsp/reverb/early_reflections.h"
#include "dsp/reverb/post_equalizer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace kelm::audio;

namespace
{

// Page faults of the calling thread so far.
double threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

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
    ->Args({2, 100, 9}) // the most taps: "Digital 2 (long)" at RoomSize 100
    ->Args({8, 100, 9})
    ->Unit(benchmark::kMillisecond);

// Args: the two models a build alternates between, as automation of ERType moves it back and forth; one
// builder for the whole run, as the engine keeps one. 8 channels in and out, 48 kHz, RoomSize 100 (the
// longest bursts). Counter faults: page faults per build. The allocator of a fresh process may give the
// pages of each freed response set back to the system and fault them in again for the next build (about
// 1500 a build, dearer than the build itself on some virtual machines); one that has freed a block of some
// megabytes before, as a host has, keeps them. The build alone shows with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=4000000000:glibc.malloc.mmap_threshold=33554432.
void BM_BuildEarlyReflectionsAlternatingModel(benchmark::State& state)
{
    const ChannelConfiguration layout(8, 48000.0);
    EarlyReflectionSettings settings;
    settings.roomSize = 100.0f;
    const int models[] = {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    EarlyReflectionBuilder builder;
    int next = 0;
    const double faultsBefore = threadFaults();
    for (auto _ : state)
    {
        settings.erType = models[next];
        next = 1 - next;
        benchmark::DoNotOptimize(builder.build(settings, layout, layout));
    }
    state.counters["faults"] =
        benchmark::Counter(threadFaults() - faultsBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildEarlyReflectionsAlternatingModel)
    ->ArgNames({"model", "other"})
    ->Args({9, 2}) // "Digital 2 (long)" and "Hall 1"
    ->Args({9, 5}) // and "Mono plate", the largest bursts and longest responses
    ->Unit(benchmark::kMillisecond);

// How long an abandoned build takes to return once its flag is set, 5 ms into the build: at most the time
// between two reads of the flag. Args: model; 0 while the bursts are drawn (an abandoned draw keeps
// nothing, so every iteration draws again), 1 while the responses are built from kept bursts (another level
// each time, so no build reuses responses). 8 channels in and out, 192 kHz, RoomSize 100: the largest
// bursts and the longest responses (model 5) and the most taps (model 9). Counter worst_ms: the longest wait of the run.
void BM_AbandonedBuildReturns(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const ChannelConfiguration layout(8, 192000.0);
    EarlyReflectionSettings settings;
    settings.roomSize = 100.0f;
    settings.erType = static_cast<int>(state.range(0));
    EarlyReflectionBuilder builder;
    if (state.range(1) != 0)
        builder.build(settings, layout, layout);
    double worst = 0.0;
    for (auto _ : state)
    {
        settings.erLevel -= 0.5f;
        std::atomic<bool> abandon{false};
        Clock::time_point setAt;
        std::thread setter(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                setAt = Clock::now();
                abandon.store(true);
            });
        const bool built = builder.build(settings, layout, layout, &abandon).has_value();
        const Clock::time_point returnedAt = Clock::now();
        setter.join();
        if (built)
        {
            state.SkipWithError("the build ended before the flag was set");
            break;
        }
        const double wait = std::chrono::duration<double>(returnedAt - setAt).count();
        worst = std::max(worst, wait);
        state.SetIterationTime(wait);
    }
    state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(BM_AbandonedBuildReturns)
    ->ArgNames({"model", "kept_bursts"})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({9, 0})
    ->Args({9, 1})
    ->UseManualTime()
    ->Iterations(30)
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
