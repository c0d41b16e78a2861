// Bit reversal of classes 0-1, every element width, by the index table (in place and into another array)
// and by the swap table, at a 4096-element tile (order 12), in the second-level cache (16) and beyond it
// (18, both sides of the out-of-place walk switch). Buffers are 64-byte aligned; bytes/s counts the array.
#include <benchmark/benchmark.h>

#include <string>

#include "fft/fft_kernels.h"
#include "primitives/aligned_buffer.h"

namespace
{
using InPlace = void (*)(void*, int32_t, const int32_t*);
using OutOfPlace = void (*)(const void*, void*, int32_t, const int32_t*);

// Exactly one of the two function pointers is set, and bitrev picks the call by testing inPlace.
// width is the element size in bytes, and swapTable says which table layout the kernel reads.
struct Kernel
{
    const char* name;
    int width;
    bool swapTable;
    InPlace inPlace;
    OutOfPlace outOfPlace;
};

// Adapts a typed kernel to the untyped InPlace signature so that all widths fit one array. The
// kernel is a template argument, so no second pointer call is added.
template <typename T, void (*F)(T*, int32_t, const int32_t*)> void in(void* d, int32_t n, const int32_t* t)
{
    F(static_cast<T*>(d), n, t);
}
template <typename T, void (*F)(const T*, T*, int32_t, const int32_t*)>
void out(const void* s, void* d, int32_t n, const int32_t* t)
{
    F(static_cast<const T*>(s), static_cast<T*>(d), n, t);
}

// The c64 kernels take double pointers, yet their width is 16: n counts complex elements of two
// doubles each.
const Kernel kKernels[] = {
    {"inplace_f32", 4, false, in<float, vpk_fft_bitrev_inplace_f32_sse2>, nullptr},
    {"f32", 4, false, nullptr, out<float, vpk_fft_bitrev_f32_sse2>},
    {"inplace_c32", 8, false, in<VpComplexF32, vpk_fft_bitrev_inplace_c32_sse2>, nullptr},
    {"c32", 8, false, nullptr, out<VpComplexF32, vpk_fft_bitrev_c32_sse2>},
    {"inplace_c64", 16, false, in<double, vpk_fft_bitrev_inplace_c64_sse2>, nullptr},
    {"c64", 16, false, nullptr, out<double, vpk_fft_bitrev_c64_sse2>},
    {"tile_f32", 4, true, in<float, vpk_fft_bitrev_tile_f32_sse2>, nullptr},
    {"tile_c32", 8, true, in<VpComplexF32, vpk_fft_bitrev_tile_c32_sse2>, nullptr},
    {"tile_c64", 16, true, in<double, vpk_fft_bitrev_tile_c64_sse2>, nullptr},
    {"swap_f32", 4, true, nullptr, out<float, vpk_fft_bitrev_swap_f32_sse2>},
    {"swap_c32", 8, true, nullptr, out<VpComplexF32, vpk_fft_bitrev_swap_c32_sse2>},
};

using vpbench::Aligned;

void bitrev(benchmark::State& state, const Kernel& k, int order)
{
    const size_t n = size_t{1} << order;
    // The table holds n / 4 + 64 entries of 4 bytes, which is 1088 entries for order 12. b is
    // allocated for in-place kernels too, though they leave it untouched.
    Aligned table(4 * (n / 4 + 64)), a(n * k.width), b(n * k.width);
    auto* t = static_cast<int32_t*>(table.p);
    // Both table kinds are plain int32_t arrays, so the compiler cannot catch a wrong swapTable
    // flag; it must match the kernel. Building the table stays outside the timed loop.
    if (k.swapTable)
        vpk_fft_bitrev_swap_table_sse2(order, t);
    else
        vpk_fft_bitrev_index_table_sse2(order, t);
    for (auto _ : state)
    {
        if (k.inPlace)
            k.inPlace(a.p, static_cast<int32_t>(n), t);
        else
            k.outOfPlace(a.p, b.p, static_cast<int32_t>(n), t);
        benchmark::ClobberMemory();
    }
    // At order 18 with 16-byte elements this counts 4 MiB per pass, once, even when the kernel
    // reads one array and writes another.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n * k.width));
}

// Registers every kernel at three orders during static initialization. The lambda may hold k by
// reference because it refers to an element of the static array kKernels, while order is a loop
// variable and has to be copied.
const bool kRegistered = []
{
    for (const Kernel& k : kKernels)
        for (int order : {12, 16, 18})
            benchmark::RegisterBenchmark(
                ("BM_Bitrev/" + std::string(k.name) + "/" + std::to_string(order)).c_str(),
                [&k, order](benchmark::State& s) { bitrev(s, k, order); });
    return true;
}();
} // namespace
