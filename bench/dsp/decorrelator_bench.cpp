// Decorrelator::prepare: 128 passes of a forward and an inverse real FFT per output channel, run whenever the
// reverberation processor is prepared. Reported per channel count and sample rate, beside the same number of
// bare FFT pairs on the same plan as the yardstick (the part of the time the passes cannot avoid).
#include "dsp/convolver/real_fft.h"
#include "dsp/filters/decorrelator.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace kelm::audio;

// The class selected on this machine, as the plug-in runs; reported as a counter.
void selectClass(benchmark::State& state)
{
    vp_core_init();
    state.counters["class"] = static_cast<double>(vp_core_get_cpu_class());
}

void BM_DecorrelatorPrepare(benchmark::State& state)
{
    const int numChannels = static_cast<int>(state.range(0));
    const double sampleRate = static_cast<double>(state.range(1));
    selectClass(state);
    const ChannelConfiguration output(numChannels, sampleRate);
    Decorrelator decorrelator;
    for (auto _ : state)
    {
        decorrelator.prepare(output, 0.1f, 0.6f);
        benchmark::DoNotOptimize(decorrelator.getPhases()[0]);
    }
    state.counters["fftSize"] = decorrelator.getFftSize();
}
BENCHMARK(BM_DecorrelatorPrepare)
    ->ArgsProduct({{2, 8}, {48000, 96000}})
    ->ArgNames({"channels", "fs"})
    ->Unit(benchmark::kMillisecond);

// The first prepare at a length no prepare has seen: every iteration a rate 10 Hz above the last (one sample
// more of filter length, the same FFT size), so the phase spectra are designed, not copied.
void BM_DecorrelatorDesign(benchmark::State& state)
{
    const int numChannels = static_cast<int>(state.range(0));
    selectClass(state);
    static double unseen[2] = {48000.0, 96000.0};
    double& sampleRate = unseen[state.range(1) > 48000 ? 1 : 0];
    Decorrelator decorrelator;
    for (auto _ : state)
    {
        sampleRate += 10.0;
        decorrelator.prepare(ChannelConfiguration(numChannels, sampleRate), 0.1f, 0.6f);
        benchmark::DoNotOptimize(decorrelator.getPhases()[0]);
    }
    state.counters["fftSize"] = decorrelator.getFftSize();
}
BENCHMARK(BM_DecorrelatorDesign)
    ->ArgsProduct({{2, 8}, {48000, 96000}})
    ->ArgNames({"channels", "fs"})
    ->Unit(benchmark::kMillisecond);

void BM_DecorrelatorFftYardstick(benchmark::State& state)
{
    const int numChannels = static_cast<int>(state.range(0));
    const int fftSize = state.range(1) > 48000 ? 32768 : 16384;
    selectClass(state);
    Signal<float> x(numChannels, fftSize, 0.5f);
    Signal<complex32> spectrum(numChannels, fftSize / 2 + 1);
    RealFft fft;
    for (auto _ : state)
        for (int pass = 0; pass < 129; ++pass)
        {
            fft.forward(x, spectrum);
            fft.inverse(spectrum, x);
            x *= 1.0f / static_cast<float>(fftSize);
        }
}
BENCHMARK(BM_DecorrelatorFftYardstick)
    ->ArgsProduct({{2, 8}, {48000, 96000}})
    ->ArgNames({"channels", "fs"})
    ->Unit(benchmark::kMillisecond);

void BM_DecorrelatorMakeFilters(benchmark::State& state)
{
    const int numChannels = static_cast<int>(state.range(0));
    selectClass(state);
    Decorrelator decorrelator;
    decorrelator.prepare(ChannelConfiguration(numChannels, static_cast<double>(state.range(1))), 0.1f, 0.6f);
    const Signal<float> magnitude(1, decorrelator.getNumBins(), 1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(decorrelator.makeFilters(magnitude));
}
BENCHMARK(BM_DecorrelatorMakeFilters)
    ->ArgsProduct({{8}, {48000, 96000}})
    ->ArgNames({"channels", "fs"})
    ->Unit(benchmark::kMillisecond);

} // namespace
