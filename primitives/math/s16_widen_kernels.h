// int16 -> float64 and float32 conversions, with or without a scale. The integer converts exactly; the
// scale is one multiplication in the destination's precision, so every layout gives the same bits.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
// With Scaled false the scale is ignored (and may be null).
template <bool Scaled> inline double s16ToF64One(const int16_t* s, const double* scale)
{
    const double x = static_cast<double>(loadAny(s));
    return Scaled ? x * *scale : x;
}

template <bool Scaled> inline float s16ToF32One(const int16_t* s, const float* scale)
{
    const float x = static_cast<float>(loadAny(s));
    return Scaled ? x * *scale : x;
}

// Single elements until the destination is 16-byte aligned (never, when it is not a multiple of 8), blocks
// of 8 from unaligned 16-byte loads (streamed past the class's element threshold), then single elements.
template <bool Scaled>
inline void s16ToF64Kernel(const int16_t* s, double* d, int32_t n, const double* scale,
                           int32_t streamThreshold)
{
    int32_t i = 0;
    while (i < n && !isAligned(d + i, 16))
    {
        storeAny(d + i, s16ToF64One<Scaled>(s + i, scale));
        ++i;
    }
    if (n - i >= 8)
    {
        const V2d f = V2d::broadcast(Scaled ? *scale : 1.0);
        const bool stream = n - i - 8 > streamThreshold;
        for (; n - i >= 8; i += 8)
        {
            const V4i x = V4i::loadu(s + i);
            const V4i halves[2] = {widenLow16(x), widenHigh16(x)};
            for (int h = 0; h < 2; ++h)
                for (int j = 0; j < 2; ++j)
                {
                    const V4i pair = j == 0 ? halves[h] : permute<2, 3, 2, 3>(halves[h]);
                    const V2d w = Scaled ? toDoubles(pair) * f : toDoubles(pair);
                    double* out = d + i + 4 * h + 2 * j;
                    if (stream)
                        w.stream(out);
                    else
                        w.store(out);
                }
        }
        if (stream)
            _mm_sfence();
    }
    for (; i < n; ++i)
        storeAny(d + i, s16ToF64One<Scaled>(s + i, scale));
}

// The float32 form never streams; a destination that is not a multiple of 4 goes element by element.
template <bool Scaled> inline void s16ToF32Kernel(const int16_t* s, float* d, int32_t n, const float* scale)
{
    int32_t i = 0;
    while (i < n && !isAligned(d + i, 16))
    {
        storeAny(d + i, s16ToF32One<Scaled>(s + i, scale));
        ++i;
    }
    if (n - i >= 8)
    {
        const V4f f = V4f::broadcast(Scaled ? *scale : 1.0f);
        for (; n - i >= 8; i += 8)
        {
            const V4i x = V4i::loadu(s + i);
            const V4f lo = toFloats(widenLow16(x)), hi = toFloats(widenHigh16(x));
            (Scaled ? lo * f : lo).store(d + i);
            (Scaled ? hi * f : hi).store(d + i + 4);
        }
    }
    for (; i < n; ++i)
        storeAny(d + i, s16ToF32One<Scaled>(s + i, scale));
}
} // namespace
} // namespace vpk::VP_CLASS_NS
