// The adaptors that run a class's interleaved medium-order kernels on separate arrays of real and imaginary
// parts (see fft_split_kernels.h for the contract): gather into the work buffer, bit reversal, permuted
// stages, scatter back. Stamped per class over a type K that names its kernels.
#pragma once

#include <cstdint>

#include "fft/fft_codelets.h"
#include "fft/fft_split_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
inline void interleaveInto(const float* re, const float* im, float* pairs, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        pairs[2 * k] = re[k];
        pairs[2 * k + 1] = im[k];
    }
}

inline void splitFrom(const float* pairs, float* re, float* im, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        re[k] = pairs[2 * k];
        im[k] = pairs[2 * k + 1];
    }
}

// A class's interleaved kernels as the adaptors run them: its in-place bit reversal by the index table and
// its permuted kernels (bit-reversed input, interleaved output).
template <auto Bitrev, auto Forward, auto Inverse> struct SplitKernels
{
    static void bitrev(VpComplexF32* data, int32_t n, const int32_t* index) { Bitrev(data, n, index); }
    static void permuted(bool inverse, VpComplexF32* data, int32_t n, const float* tw, void* work)
    {
        if (inverse)
            Inverse(data, n, tw, work, 1);
        else
            Forward(data, n, tw, work, 1);
    }
};

// K names the class's interleaved kernels (a SplitKernels).
template <class K, bool Inverse>
void splitFused(const float* sre, const float* sim, float* dre, float* dim, int32_t n, const float* tw,
                const int32_t* index, void* work)
{
    if (n == 8)
    {
        eightPointArrays<Inverse>(sre, sim, dre, dim);
        return;
    }
    auto* w = static_cast<float*>(work);
    interleaveInto(sre, sim, w, n);
    K::bitrev(reinterpret_cast<VpComplexF32*>(w), n, index);
    K::permuted(Inverse, reinterpret_cast<VpComplexF32*>(w), n, tw, work);
    splitFrom(w, dre, dim, n);
}

template <class K, bool Inverse>
void splitPermuted(float* re, float* im, int32_t n, const float* tw, void* work)
{
    auto* w = static_cast<float*>(work);
    interleaveInto(re, im, w, n);
    K::permuted(Inverse, reinterpret_cast<VpComplexF32*>(w), n, tw, work);
    splitFrom(w, re, im, n);
}
} // namespace
} // namespace vpk::VP_CLASS_NS
