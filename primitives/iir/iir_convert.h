// Output conversions of the IIR kernels that run other sample types through float64 or float32 filters.
// The filter arithmetic, the delay lines and the output histories always keep the unscaled values; only
// what goes to the destination is scaled by 2^-s, saturated and rounded (integers) or narrowed (float32).
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS::iir
{
// Internal linkage: nothing here becomes a symbol another class's object could resolve to.
namespace
{
// 2^-s by subtracting s from the exponent field of 1.0: exact for s in -1023..1022 (float64) and
// -127..126 (float32), the ranges the callers keep; no multiplication or table can round it.
inline double scaleMultiplierF64(int32_t s)
{
    const uint64_t bits = 0x3FF0000000000000ull - (static_cast<uint64_t>(static_cast<int64_t>(s)) << 52);
    double m;
    std::memcpy(&m, &bits, sizeof m);
    return m;
}

inline float scaleMultiplierF32(int32_t s)
{
    return floatOf(0x3F800000u - static_cast<uint32_t>(s) * 0x800000u);
}

// Bounds of the saturating float64 conversions.
template <typename S> struct IntBounds;
template <> struct IntBounds<int16_t>
{
    static constexpr double kUpper = 32767.0, kLower = -32768.0;
};
template <> struct IntBounds<int32_t>
{
    static constexpr double kUpper = 2147483647.0, kLower = -2147483648.0;
};

// Float64 to integer, two lanes: scale, clamp (the minimum takes its second operand for a NaN, so a NaN
// becomes the upper bound), then round by the MXCSR mode. Clamping first means no value can round out
// of range.
template <typename S> inline __m128i clampRoundPair(__m128d v, __m128d m)
{
    const __m128d t = _mm_max_pd(_mm_min_pd(_mm_mul_pd(v, m), _mm_set1_pd(IntBounds<S>::kUpper)),
                                 _mm_set1_pd(IntBounds<S>::kLower));
    return _mm_cvtpd_epi32(t); // two int32 in the low half
}

template <typename S> inline S clampRoundOne(double v, double m)
{
    const __m128d t = _mm_max_sd(_mm_min_sd(_mm_set_sd(v * m), _mm_set_sd(IntBounds<S>::kUpper)),
                                 _mm_set_sd(IntBounds<S>::kLower));
    return static_cast<S>(_mm_cvtsd_si32(t));
}

// Writers of converted float64 outputs to a destination of element alignment. The scale multiplier is
// unused for float32, which is only narrowed by the MXCSR mode (overflow gives an infinity, NaN stays).
template <typename S> struct OutputF64;

template <typename S> struct OutputIntF64
{
    __m128d m;
    explicit OutputIntF64(int32_t s) : m(_mm_set1_pd(scaleMultiplierF64(s))) {}
    void two(S* dst, __m128d v) const
    {
        const __m128i r = clampRoundPair<S>(v, m);
        if constexpr (sizeof(S) == 4)
        {
            storeAny(dst, static_cast<S>(_mm_cvtsi128_si32(r)));
            storeAny(dst + 1, static_cast<S>(_mm_cvtsi128_si32(_mm_srli_si128(r, 4))));
        }
        else
        {
            const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi32(r, r)));
            storeAny(dst, static_cast<S>(static_cast<uint16_t>(packed & 0xFFFFu)));
            storeAny(dst + 1, static_cast<S>(static_cast<uint16_t>(packed >> 16)));
        }
    }
    void one(S* dst, double v) const { storeAny(dst, clampRoundOne<S>(v, _mm_cvtsd_f64(m))); }
};

template <> struct OutputF64<int16_t> : OutputIntF64<int16_t>
{
    using OutputIntF64<int16_t>::OutputIntF64;
};
template <> struct OutputF64<int32_t> : OutputIntF64<int32_t>
{
    using OutputIntF64<int32_t>::OutputIntF64;
};
template <> struct OutputF64<float>
{
    explicit OutputF64(int32_t) {}
    void two(float* dst, __m128d v) const
    {
        const __m128 f = _mm_cvtpd_ps(v);
        storeAny(dst, _mm_cvtss_f32(f));
        storeAny(dst + 1, _mm_cvtss_f32(_mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1))));
    }
    void one(float* dst, double v) const
    {
        storeAny(dst, _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(v))));
    }
};

// Source samples to float64, exactly (int16 sign-extended first).
template <typename S> inline double toF64(const S* p)
{
    return static_cast<double>(loadAny(p));
}

// Float32 to int16 (the int16 kernels on float32 states): scale by the exact factor, round by the MXCSR
// mode, saturate. The minimum with the bound first keeps a NaN, and every value too large for int32
// (and a NaN) converts to the integer indefinite 0x80000000, which saturates low: huge values give
// 32767 through the minimum, a NaN gives -32768.
inline __m128i roundSaturateI16x4(__m128 y, __m128 m)
{
    const __m128i r = _mm_cvtps_epi32(_mm_min_ps(_mm_set1_ps(32767.0f), _mm_mul_ps(y, m)));
    return _mm_packs_epi32(r, r); // four int16 in the low 8 bytes
}

inline int16_t roundSaturateI16(float y, float m)
{
    const int32_t r = _mm_cvtss_si32(_mm_min_ss(_mm_set_ss(32767.0f), _mm_set_ss(y * m)));
    return static_cast<int16_t>(r < -32768 ? -32768 : r);
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
