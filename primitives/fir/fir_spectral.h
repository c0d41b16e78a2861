// The FIR's packed spectral routines: forward and inverse real FFTs whose spectrum keeps bin N/2 in the
// place of bin 0's imaginary part (N floats for N samples, so the overlap-save block needs no extra room),
// the multiply of two such spectra and the complex pair multiply under it. Written once over an FFT copy
// (the kernels and order thresholds of one class's FFT), compiled per processor class.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "fir/fir_state.h"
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
    const V4f re = V4f{_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(2, 2, 0, 0))};
    const V4f im = V4f{_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(3, 3, 1, 1))};
    const V4f swapped = V4f{_mm_shuffle_ps(b.v, b.v, _MM_SHUFFLE(2, 3, 0, 1))};
    const V4f negateEven = V4f{_mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN))};
    return re * b + bitXor(im * swapped, negateEven);
}

#if defined(__AVX__)
inline V8f mulPairs(V8f a, V8f b)
{
    const V8f re = V8f{_mm256_moveldup_ps(a.v)};
    const V8f im = V8f{_mm256_movehdup_ps(a.v)};
    const V8f swapped = V8f{_mm256_permute_ps(b.v, _MM_SHUFFLE(2, 3, 0, 1))};
    return V8f{_mm256_addsub_ps((re * b).v, (im * swapped).v)};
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

// ---- Packed transforms -------------------------------------------------------------------------------
// Copy names one class's FFT: `Copy::kGroup` (its group of vp_tab_fir_fft_kernels), the largest complex
// orders of its unrolled and fused mixed-radix kernels, the complex order of its separate bit reversal
// (-1: none), and forwarding functions for its kernels, allocator and scaling.

// The caller's buffer raised to a 32-byte boundary, or one allocated for the call and released after it.
template <class Copy> class WorkBuffer
{
  public:
    VpStatus acquire(const VpFftSpec* spec, void* given)
    {
        if (spec->work_buffer_size <= 0)
            return VP_OK;
        if (given != nullptr)
        {
            ptr_ = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(given) + 31u) & ~uintptr_t{31});
            return VP_OK;
        }
        owned_ = Copy::malloc(spec->work_buffer_size);
        ptr_ = owned_;
        return owned_ == nullptr ? VP_ERR_MEMORY : VP_OK;
    }
    ~WorkBuffer() { Copy::free(owned_); }
    WorkBuffer() = default;
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    void* get() const { return ptr_; }

  private:
    void* ptr_ = nullptr;
    void* owned_ = nullptr;
};

inline VpStatus checkSpec(const VpFftSpec* spec, const float* src, const float* dst)
{
    if (spec == nullptr)
        return VP_ERR_NULL_PTR;
    if (spec->kind != VP_CTX_FFT_REAL_F32)
        return VP_ERR_CONTEXT;
    if (src == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    return VP_OK;
}

// Complex transform of order c (at least kSmallComplexMax + 1) from src to dst, scaled when asked
// (the large driver scales by itself).
template <class Copy, bool Inverse>
inline void complexTables(const VpFftSpec* spec, const float* src, float* dst, int32_t c, bool scaled,
                          void* work)
{
    const int32_t count = int32_t{1} << c;
    const auto* s = reinterpret_cast<const VpComplexF32*>(src);
    auto* d = reinterpret_cast<VpComplexF32*>(dst);
    if (c <= Copy::kFusedMax)
    {
        if (Inverse)
            Copy::mixedInverse(s, d, count, spec->twiddles, spec->bitrev_table, work);
        else
            Copy::mixedForward(s, d, count, spec->twiddles, spec->bitrev_table, work);
    }
    else if (c == Copy::kPermutedOrder)
    {
        if (s == d)
            Copy::bitrevInplace(d, count, spec->bitrev_table);
        else
            Copy::bitrev(s, d, count, spec->bitrev_table);
        if (Inverse)
            Copy::permutedInverse(d, count, spec->twiddles, work, 1);
        else
            Copy::permutedForward(d, count, spec->twiddles, work, 1);
    }
    else
    {
        if (Inverse)
            Copy::largeInverse(spec, s, d, c, work);
        else
            Copy::largeForward(spec, s, d, c, work);
        return;
    }
    if (scaled)
        Copy::mulScalar(spec->scale, dst, 2 * count);
}

template <class Copy>
inline VpStatus forwardPacked(const float* src, float* dst, const VpFftSpec* spec, void* work)
{
    const VpStatus checked = checkSpec(spec, src, dst);
    if (checked != VP_OK)
        return checked;
    const int32_t m = spec->order;
    const bool scaled = spec->scale_forward != 0;
    const VpFftRealGroup& group = *vp_tab_fir_fft_kernels[Copy::kGroup].forward;
    if (m <= 4)
    {
        if (scaled)
            group.realScaled[m](src, dst, spec->scale);
        else
            group.real[m](src, dst);
        return VP_OK;
    }
    WorkBuffer<Copy> buffer;
    if (buffer.acquire(spec, work) != VP_OK)
        return VP_ERR_MEMORY;
    // The even samples as real parts, the odd ones as imaginary parts: a complex transform of half length.
    const int32_t c = m - 1;
    if (c <= Copy::kSmallComplexMax)
    {
        if (scaled)
            group.complexScaled[c](src, dst, spec->scale);
        else
            group.complex[c](src, dst);
    }
    else
        complexTables<Copy, false>(spec, src, dst, c, scaled, buffer.get());
    const float z = dst[0], w = dst[1];
    dst[0] = z + w;
    dst[1] = z - w;
    Copy::post(dst, int32_t{1} << c, spec->real_forward_twiddles);
    return VP_OK;
}

template <class Copy>
inline VpStatus inversePacked(const float* src, float* dst, const VpFftSpec* spec, void* work)
{
    const VpStatus checked = checkSpec(spec, src, dst);
    if (checked != VP_OK)
        return checked;
    const int32_t m = spec->order;
    const bool scaled = spec->scale_inverse != 0;
    const VpFftRealGroup& group = *vp_tab_fir_fft_kernels[Copy::kGroup].inverse;
    if (m <= 4)
    {
        if (scaled)
            group.realScaled[m](src, dst, spec->scale);
        else
            group.real[m](src, dst);
        return VP_OK;
    }
    WorkBuffer<Copy> buffer;
    if (buffer.acquire(spec, work) != VP_OK)
        return VP_ERR_MEMORY;
    const int32_t c = m - 1;
    // Bins 0 and N/2 are read before the pre-processing may overwrite an in-place source.
    const float dc = src[0], nyquist = src[1];
    Copy::pre(src, dst, int32_t{1} << c, spec->real_inverse_twiddles);
    dst[0] = dc + nyquist;
    dst[1] = dc - nyquist;
    if (c <= Copy::kSmallComplexMax)
    {
        if (scaled)
            group.complexScaled[c](dst, dst, spec->scale);
        else
            group.complex[c](dst, dst);
    }
    else
        complexTables<Copy, true>(spec, dst, dst, c, scaled, buffer.get());
    return VP_OK;
}
} // namespace vpk::VP_CLASS_NS::fir
