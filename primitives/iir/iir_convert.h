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
template <typename S> inline V4i clampRoundPair(V2d v, V2d m)
{
    const V2d t = max(min(v * m, V2d::broadcast(IntBounds<S>::kUpper)), V2d::broadcast(IntBounds<S>::kLower));
    return roundToInts(t); // two int32 in the low half
}

template <typename S> inline S clampRoundOne(double v, double m)
{
    const V2d t = maxLane0(minLane0(V2d::lane0Only(v * m), V2d::lane0Only(IntBounds<S>::kUpper)),
                           V2d::lane0Only(IntBounds<S>::kLower));
    return static_cast<S>(roundLane0ToInt(t));
}

// Writers of converted float64 outputs to a destination of element alignment. The scale multiplier is
// unused for float32, which is only narrowed by the MXCSR mode (overflow gives an infinity, NaN stays).
template <typename S> struct OutputF64;

template <typename S> struct OutputIntF64
{
    V2d m;
    explicit OutputIntF64(int32_t s) : m(V2d::broadcast(scaleMultiplierF64(s))) {}
    void two(S* dst, V2d v) const
    {
        const V4i r = clampRoundPair<S>(v, m);
        if constexpr (sizeof(S) == 4)
        {
            storeAny(dst, static_cast<S>(lane0(r)));
            storeAny(dst + 1, static_cast<S>(lane0(shiftRightBytes<4>(r))));
        }
        else
        {
            const uint32_t packed = static_cast<uint32_t>(lane0(packSaturate16(r, r)));
            storeAny(dst, static_cast<S>(static_cast<uint16_t>(packed & 0xFFFFu)));
            storeAny(dst + 1, static_cast<S>(static_cast<uint16_t>(packed >> 16)));
        }
    }
    void one(S* dst, double v) const { storeAny(dst, clampRoundOne<S>(v, lane0(m))); }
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
    void two(float* dst, V2d v) const
    {
        const V4f f = toFloats(v);
        storeAny(dst, lane0(f));
        storeAny(dst + 1, lane0(shuffle<1, 1, 1, 1>(f, f)));
    }
    void one(float* dst, double v) const { storeAny(dst, lane0(toFloatLane0(V2d::lane0Only(v)))); }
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
inline V4i roundSaturateS16x4(V4f y, V4f m)
{
    const V4i r = roundToInts(min(V4f::broadcast(32767.0f), y * m));
    return packSaturate16(r, r); // four int16 in the low 8 bytes
}

inline int16_t roundSaturateS16(float y, float m)
{
    const int32_t r = roundLane0ToInt(minLane0(V4f::lane0Only(32767.0f), V4f::lane0Only(y * m)));
    return static_cast<int16_t>(r < -32768 ? -32768 : r);
}
} // namespace
} // namespace vpk::VP_CLASS_NS::iir
