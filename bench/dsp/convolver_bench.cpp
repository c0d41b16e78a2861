// The partitioned convolver at the early reflections' shapes (2 x 2 and 8 x 8 responses of 10k and 25k
// samples) on host blocks of 64, 256, 512 and 1024 samples, against a plain uniform-partition FFT
// overlap-save over the same primitives: the yardstick, with one partition of the block length per block of
// taps.
//
// Counters: rt_fraction = processing time / audio time at 48 kHz (1.0 is all of one core); heap_calls = heap
// allocations per process call in steady state (C++ heap and the primitives' allocator), measured over whole
// cycles of the largest partition before the timed loop, for the matrix path and for the channel-wise path;
// worst_call = the longest single matrix call over such a cycle / the block's duration (the partitions
// transform in the calls that complete their frames, so calls differ; above 1.0 a call misses its deadline).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/heap_counting.h"
#include "dsp/convolver/aligned_buffer.h"
#include "dsp/convolver/convolver.h"
#include "primitives/vp.h"

namespace
{

using kelm::audio::AlignedBuffer;
using kelm::audio::Convolver;
using kelm::audio::Signal;
using kelm::bench::heapAllocations;
using kelm::bench::setUpProcess;

constexpr double sampleRate = 48000.0;

Signal<float> noise(int channels, int samples, uint32_t seed)
{
    Signal<float> s(channels, samples);
    uint32_t state = seed;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
        {
            state = state * 1664525u + 1013904223u;
            s[c][i] = static_cast<float>(static_cast<int32_t>(state)) * 4.6566e-10f;
        }
    return s;
}

// Noise decaying by 60 dB over the response, like a room's early reflections.
std::vector<Signal<float>> responses(int outputs, int inputs, int length)
{
    std::vector<Signal<float>> set;
    for (int o = 0; o < outputs; ++o)
    {
        Signal<float> r = noise(inputs, length, 17u + static_cast<uint32_t>(o));
        for (int k = 0; k < inputs; ++k)
            for (int i = 0; i < length; ++i)
                r[k][i] *= std::pow(10.0f, -3.0f * static_cast<float>(i) / static_cast<float>(length));
        set.push_back(r);
    }
    return set;
}

void setRealTimeCounter(benchmark::State& state, int block)
{
    state.counters["rt_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / sampleRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Calls that cover whole cycles of the largest partition (at most 65536 samples), after as many to settle.
int steadyCalls(int block)
{
    return std::max(1, 65536 / block);
}

template <typename Process> double heapCallsPerCall(const Signal<float>& input, int block, Process process)
{
    const int calls = steadyCalls(block);
    for (int i = 0; i < calls; ++i)
        benchmark::DoNotOptimize(process(input));
    const long before = heapAllocations();
    for (int i = 0; i < calls; ++i)
        benchmark::DoNotOptimize(process(input));
    return static_cast<double>(heapAllocations() - before) / calls;
}

template <typename Process> double worstCall(const Signal<float>& input, int block, Process process)
{
    double worst = 0.0;
    for (int i = 0; i < steadyCalls(block); ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(process(input));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
    }
    return worst * sampleRate / block;
}

// args: channels (inputs = outputs), response length, host block length
void BM_Convolver(benchmark::State& state)
{
    setUpProcess();
    const int channels = static_cast<int>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    const auto set = responses(channels, channels, length);
    const Signal<float> input = noise(channels, block, 5);

    Convolver channelWise;
    channelWise.enableHalfPartitions();
    channelWise.setImpulseResponse(set.front(), block);
    const double parallelHeap =
        heapCallsPerCall(input, block, [&](const Signal<float>& x) { return channelWise.process(x); });

    Convolver conv;
    conv.enableHalfPartitions();
    conv.setImpulseResponses(set, block);
    const auto matrix = [&](const Signal<float>& x) { return conv.processMatrix(x); };
    const double matrixHeap = heapCallsPerCall(input, block, matrix);
    const double worst = worstCall(input, block, matrix);

    for (auto _ : state)
    {
        Signal<float> out = conv.processMatrix(input);
        benchmark::DoNotOptimize(out[0]);
    }
    setRealTimeCounter(state, block);
    state.counters["heap_calls"] = matrixHeap;
    state.counters["heap_calls_parallel"] = parallelHeap;
    state.counters["worst_call"] = worst;
    state.counters["partitions"] = static_cast<double>(conv.getPartitions().size());
}

// The yardstick: uniform partitions of the block length. Each block's inputs are transformed once into a
// frequency-domain delay line; every output sums, over inputs and partitions, the response spectra times the
// delayed input spectra, then one inverse transform gives the block.
class UniformOverlapSave
{
  public:
    UniformOverlapSave(const std::vector<Signal<float>>& set, int block)
        : inputs(set.front().numChannels), outputs(static_cast<int>(set.size())), size(block),
          bins(block + 1), parts((set.front().numSamples + block - 1) / block)
    {
        int order = 0;
        while ((1 << order) < 2 * size)
            ++order;
        vp_fft_real_create_f32(&spec, order, VP_FFT_SCALE_INVERSE, 1);
        int32_t bytes = 0;
        vp_fft_real_get_buffer_size_f32(spec, &bytes);
        work.allocate(static_cast<size_t>(std::max(bytes, 1)));
        frame.allocate(static_cast<size_t>(inputs) * 2 * size);
        vp_zero_f32(frame.data(), inputs * 2 * size);
        time.allocate(static_cast<size_t>(2 * size));
        acc.allocate(static_cast<size_t>(bins));
        delayLine.allocate(static_cast<size_t>(inputs) * parts * bins);
        vp_zero_bytes(delayLine.data(), static_cast<int32_t>(delayLine.size() * sizeof(VpComplexF32)));
        spectra.allocate(static_cast<size_t>(outputs) * inputs * parts * bins);
        const int length = set.front().numSamples;
        for (int o = 0; o < outputs; ++o)
            for (int k = 0; k < inputs; ++k)
                for (int p = 0; p < parts; ++p)
                {
                    vp_zero_f32(time.data(), 2 * size);
                    vp_copy_f32(set[static_cast<size_t>(o)][k] + p * size, time.data(),
                                std::min(size, length - p * size));
                    vp_fft_real_forward_f32(time.data(), reinterpret_cast<float*>(spectrum(o, k, p)), spec,
                                            work.data());
                }
    }
    ~UniformOverlapSave() { vp_fft_real_free_f32(spec); }

    void process(const Signal<float>& in, Signal<float>& out)
    {
        head = (head + parts - 1) % parts;
        for (int k = 0; k < inputs; ++k)
        {
            float* f = frame.data() + static_cast<size_t>(k) * 2 * size;
            vp_copy_f32(f + size, f, size);
            vp_copy_f32(in[k], f + size, size);
            vp_fft_real_forward_f32(f, reinterpret_cast<float*>(delayed(k, 0)), spec, work.data());
        }
        for (int o = 0; o < outputs; ++o)
        {
            vp_zero_bytes(acc.data(), bins * static_cast<int32_t>(sizeof(VpComplexF32)));
            for (int k = 0; k < inputs; ++k)
                for (int p = 0; p < parts; ++p)
                    vp_mul_acc_c32(spectrum(o, k, p), delayed(k, p), acc.data(), bins);
            vp_fft_real_inverse_f32(reinterpret_cast<float*>(acc.data()), time.data(), spec, work.data());
            vp_copy_f32(time.data() + size, out[o], size);
        }
    }

  private:
    VpComplexF32* spectrum(int o, int k, int p)
    {
        return spectra.data() + ((static_cast<size_t>(o) * inputs + k) * parts + p) * bins;
    }
    // Spectrum of the input block p blocks ago.
    VpComplexF32* delayed(int k, int p)
    {
        return delayLine.data() + (static_cast<size_t>(k) * parts + (head + p) % parts) * bins;
    }

    const int inputs, outputs, size, bins, parts;
    int head = 0;
    VpFftSpec* spec = nullptr;
    AlignedBuffer<unsigned char> work;
    AlignedBuffer<float> frame, time;
    AlignedBuffer<VpComplexF32> acc, delayLine, spectra;
};

void BM_UniformOverlapSave(benchmark::State& state)
{
    setUpProcess();
    const int channels = static_cast<int>(state.range(0));
    const int length = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    UniformOverlapSave ols(responses(channels, channels, length), block);
    const Signal<float> input = noise(channels, block, 5);
    Signal<float> out(channels, block);
    for (auto _ : state)
    {
        ols.process(input, out);
        benchmark::DoNotOptimize(out[0]);
    }
    setRealTimeCounter(state, block);
}

void shapes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"ch", "len", "block"});
    for (int channels : {2, 8})
        for (int length : {10000, 25000})
            for (int block : {64, 256, 512, 1024})
                b->Args({channels, length, block});
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_Convolver)->Apply(shapes);
BENCHMARK(BM_UniformOverlapSave)->Apply(shapes);
