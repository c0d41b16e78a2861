// The one transform driver: argument checks, the work buffer, the kernel path by order, the real
// spectrum's recombination and the scaling. The public transforms and the FIR's packed routines both run
// it. `Set` is a class's FftClass trait (wiring/fft_classes.h); `Wiring` is the calling class's wiring
// (wiring/class_wiring.h), whose allocator and scaling the driver uses.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "fft/fft_plans.h"
#include "fft/fft_records.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::fft
{
namespace
{
// Where a real transform keeps bin N/2: after bin 0 as a (re, im) pair (the public transforms, N + 2
// floats), or in the place of bin 0's imaginary part (the FIR's packed spectra, N floats).
enum class Spectrum
{
    Pairs,
    Packed
};

// The caller's buffer raised to a 32-byte boundary, or one allocated for the call and released after it.
template <class Wiring> class WorkBuffer
{
  public:
    WorkBuffer() = default;
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    ~WorkBuffer() { Wiring::free(owned_); }

    VpStatus acquire(const VpFftSpec* spec, void* given)
    {
        if (spec->work_buffer_size <= 0)
            return VP_OK;
        if (given != nullptr)
        {
            ptr_ = vpk::nextBoundary(static_cast<unsigned char*>(given));
            return VP_OK;
        }
        owned_ = Wiring::malloc(spec->work_buffer_size);
        ptr_ = owned_;
        return owned_ == nullptr ? VP_ERR_MEMORY : VP_OK;
    }
    void* get() const { return ptr_; }

  private:
    void* ptr_ = nullptr;
    void* owned_ = nullptr;
};

inline VpStatus check(const VpFftSpec* spec, int32_t kind, const void* src, const void* dst)
{
    if (spec == nullptr)
        return VP_ERR_NULL_PTR;
    if (spec->kind != kind)
        return VP_ERR_CONTEXT;
    if (src == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    return VP_OK;
}

// Complex transform of order c (above Set::Plan::kSmallComplexMax) from src to dst by the set's table-driven
// paths, scaled when asked.
template <class Set, class Wiring, bool Inverse>
void complexTables(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst, int32_t c, bool scaled,
                   void* work)
{
    const int32_t count = int32_t{1} << c;
    if (c <= Set::Plan::kFusedMax)
    {
        if constexpr (requires { Set::mixedInverseScaled; })
            if (scaled)
            {
                if (Inverse)
                    Set::mixedInverseScaled(src, dst, count, spec->twiddles, spec->bitrev_table, work,
                                            spec->scale);
                else
                    Set::mixedForwardScaled(src, dst, count, spec->twiddles, spec->bitrev_table, work,
                                            spec->scale);
                return;
            }
        if (Inverse)
            Set::mixedInverse(src, dst, count, spec->twiddles, spec->bitrev_table, work);
        else
            Set::mixedForward(src, dst, count, spec->twiddles, spec->bitrev_table, work);
    }
    else if (c == Set::Plan::kPermutedOrder)
    {
        if (src == dst)
            Set::bitrevInplace(dst, count, spec->bitrev_table);
        else
            Set::bitrev(src, dst, count, spec->bitrev_table);
        if (Inverse)
            Set::permutedInverse(dst, count, spec->twiddles, work, 1);
        else
            Set::permutedForward(dst, count, spec->twiddles, work, 1);
    }
    else
    {
        if (Inverse)
            Set::largeInverse(spec, src, dst, c, work);
        else
            Set::largeForward(spec, src, dst, c, work);
        return;
    }
    if (scaled)
        Wiring::mulScalarInplace(spec->scale, reinterpret_cast<float*>(dst), 2 * count);
}

// Complex transform of order c of a real transform's half: unrolled kernels or the table-driven paths.
template <class Set, class Wiring, bool Inverse>
void halfComplex(const VpFftSpec* spec, const float* src, float* dst, int32_t c, bool scaled, void* work)
{
    const VpFftRealGroup& group =
        (Inverse ? vp_tab_fft_kernels.realInverse : vp_tab_fft_kernels.realForward)[Set::kTableGroup];
    if (c <= Set::Plan::kSmallComplexMax)
    {
        if (scaled)
            group.complexScaled[c](src, dst, spec->scale);
        else
            group.complex[c](src, dst);
    }
    else
        complexTables<Set, Wiring, Inverse>(spec, reinterpret_cast<const VpComplexF32*>(src),
                                            reinterpret_cast<VpComplexF32*>(dst), c, scaled, work);
}

template <class Set, class Wiring, bool Inverse>
VpStatus complexTransform(const VpComplexF32* src, VpComplexF32* dst, const VpFftSpec* spec, void* work)
{
    const VpStatus checked = check(spec, VP_CTX_FFT_COMPLEX_C32, src, dst);
    if (checked != VP_OK)
        return checked;
    const int32_t n = spec->order;
    const bool scaled = (Inverse ? spec->scale_inverse : spec->scale_forward) != 0;
    if (n <= Set::Plan::kSmallComplexMax)
    {
        const VpFftComplexGroup& group = (Inverse ? vp_tab_fft_kernels.complexInverse
                                                  : vp_tab_fft_kernels.complexForward)[Set::kTableGroup];
        const auto* s = reinterpret_cast<const float*>(src);
        auto* d = reinterpret_cast<float*>(dst);
        if (scaled)
            group.scaled[n](s, d, spec->scale);
        else
            group.plain[n](s, d);
        return VP_OK;
    }
    WorkBuffer<Wiring> buffer;
    if (buffer.acquire(spec, work) != VP_OK)
        return VP_ERR_MEMORY;
    complexTables<Set, Wiring, Inverse>(spec, src, dst, n, scaled, buffer.get());
    return VP_OK;
}

// Real forward transform: the even samples as real parts and the odd ones as imaginary parts make a
// complex transform of half the length, recombined into the half spectrum.
template <class Set, class Wiring, Spectrum S>
VpStatus realForward(const float* src, float* dst, const VpFftSpec* spec, void* work)
{
    const VpStatus checked = check(spec, VP_CTX_FFT_REAL_F32, src, dst);
    if (checked != VP_OK)
        return checked;
    const int32_t m = spec->order;
    const int32_t count = int32_t{1} << m;
    const bool scaled = spec->scale_forward != 0;
    const VpFftRealGroup& group = vp_tab_fft_kernels.realForward[Set::kTableGroup];
    if (m <= kSmallRealMax)
    {
        if (scaled)
            group.realScaled[m](src, dst, spec->scale);
        else
            group.real[m](src, dst);
    }
    else
    {
        WorkBuffer<Wiring> buffer;
        if (buffer.acquire(spec, work) != VP_OK)
            return VP_ERR_MEMORY;
        halfComplex<Set, Wiring, false>(spec, src, dst, m - 1, scaled, buffer.get());
        const float a = dst[0], b = dst[1];
        if constexpr (S == Spectrum::Pairs)
            dst[0] =
                Set::kBinZeroSum == vpk::fft::BinZeroSum::ImagFirst ? addInOrder(b, a) : addInOrder(a, b);
        else
            dst[0] = a + b;
        dst[1] = a - b;
        Set::realForwardPost(dst, count / 2, spec->real_forward_twiddles);
    }
    if constexpr (S == Spectrum::Pairs)
    {
        // Packed half spectrum to (re, im) pairs of bins 0 .. N/2.
        if (count > 1)
        {
            dst[count] = dst[1];
            dst[count + 1] = 0.0f;
        }
        dst[1] = 0.0f;
    }
    return VP_OK;
}

template <class Set, class Wiring, Spectrum S>
VpStatus realInverse(const float* src, float* dst, const VpFftSpec* spec, void* work)
{
    const VpStatus checked = check(spec, VP_CTX_FFT_REAL_F32, src, dst);
    if (checked != VP_OK)
        return checked;
    const int32_t m = spec->order;
    const int32_t count = int32_t{1} << m;
    const bool scaled = spec->scale_inverse != 0;
    const VpFftRealGroup& group = vp_tab_fft_kernels.realInverse[Set::kTableGroup];
    if (m <= kSmallRealMax)
    {
        const float* packed = src;
        if constexpr (S == Spectrum::Pairs)
        {
            // (re, im) pairs to the packed half spectrum the small kernels take, in dst.
            const float nyquist = count > 1 ? src[count] : 0.0f;
            dst[0] = src[0];
            if (count > 1)
            {
                dst[1] = nyquist;
                for (int32_t i = 2; i < count; ++i)
                    dst[i] = src[i];
            }
            packed = dst;
        }
        if (scaled)
            group.realScaled[m](packed, dst, spec->scale);
        else
            group.real[m](packed, dst);
        return VP_OK;
    }
    WorkBuffer<Wiring> buffer;
    if (buffer.acquire(spec, work) != VP_OK)
        return VP_ERR_MEMORY;
    // Bins 0 and N/2 are read before the pre-processing may overwrite an in-place source.
    const float dc = src[0], nyquist = S == Spectrum::Pairs ? src[count] : src[1];
    Set::realInversePre(src, dst, count / 2, spec->real_inverse_twiddles);
    dst[0] = dc + nyquist;
    dst[1] = dc - nyquist;
    halfComplex<Set, Wiring, true>(spec, dst, dst, m - 1, scaled, buffer.get());
    return VP_OK;
}
} // namespace
} // namespace vpk::VP_CLASS_NS::fft
