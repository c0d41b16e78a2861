// The FIR's packed spectra keep bin N/2 in the place of bin 0's imaginary part (N floats for N samples, so
// the overlap-save block needs no extra room); their transforms are the FFT's transform driver
// (fft/fft_driver.h). Here: the multiply of two such spectra and the complex pair multiply under it,
// compiled per processor class.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "fir/fir_kernels.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::fir
{
// ---- Complex pair multiply ---------------------------------------------------------------------------
// re = a.re*b.re - a.im*b.im, im = a.im*b.re + a.re*b.im, each product and sum rounded once, so the
// vector steps give the bits of the scalar tail.
inline void mulPair(const float* a, const float* b, float* out)
{
    const float re = a[0] * b[0] - a[1] * b[1];
    const float im = a[1] * b[0] + a[0] * b[1];
    out[0] = re;
    out[1] = im;
}

// Two pairs: (a.re * b) combined with (a.im * b swapped), the even lane subtracted, the odd lane added.
inline V4f mulPairs(V4f a, V4f b)
{
    const V4f re = permute<0, 0, 2, 2>(a);
    const V4f im = permute<1, 1, 3, 3>(a);
    const V4f swapped = permute<1, 0, 3, 2>(b);
    const V4f negateEven = asFloats(V4i::splatBits64(0x80000000u)); // sign bits of lanes 0 and 2
    return re * b + bitXor(im * swapped, negateEven);
}

#if defined(__AVX__)
inline V8f mulPairs(V8f a, V8f b)
{
    const V8f re = duplicateEven(a);
    const V8f im = duplicateOdd(a);
    const V8f swapped = permute<1, 0, 3, 2>(b);
    return subtractEvenAddOdd(re * b, im * swapped);
}
#endif

// Four pairs per vector step, the rest one by one.
inline void mulComplex(const float* a, const float* b, float* out, uint32_t count)
{
    uint32_t k = 0;
#if defined(__AVX__)
    for (; k + 4 <= count; k += 4)
        mulPairs(V8f::loadu(a + 2 * k), V8f::loadu(b + 2 * k)).storeu(out + 2 * k);
#else
    for (; k + 4 <= count; k += 4)
    {
        const V4f lo = mulPairs(V4f::loadu(a + 2 * k), V4f::loadu(b + 2 * k));
        const V4f hi = mulPairs(V4f::loadu(a + 2 * k + 4), V4f::loadu(b + 2 * k + 4));
        lo.storeu(out + 2 * k);
        hi.storeu(out + 2 * k + 4);
    }
#endif
    for (; k < count; ++k)
        mulPair(a + 2 * k, b + 2 * k, out + 2 * k);
}

inline VpStatus mulPackedSpectrum(const float* f, float* g, int32_t n)
{
    if (f == nullptr || g == nullptr)
        return VP_ERR_NULL_PTR;
    if (n <= 0)
        return VP_ERR_SIZE;
    g[0] = g[0] * f[0];
    // Even n: element 1 is the real bin N/2 and pairs start at 2; odd n: pairs start at 1.
    int32_t first = 1;
    if ((n & 1) == 0)
    {
        g[1] = g[1] * f[1];
        first = 2;
    }
    const auto pairs = static_cast<uint32_t>((n - first) / 2);
    if (pairs != 0)
        mulComplex(f + first, g + first, g + first, pairs);
    return VP_OK;
}

} // namespace vpk::VP_CLASS_NS::fir
