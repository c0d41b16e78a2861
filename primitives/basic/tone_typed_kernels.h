// Tone recurrences for int16 and float64 outputs beside the float32 kernel, the same code in every class.
// The int16 form runs the float32 eight-step recurrence in registers and rounds each output; the float64
// form steps four samples back (b = 2 cos 4w) over two-lane vectors. Neither uses a fused operation, so the
// values do not depend on the class or on the destination's alignment.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>
#include <cstring>

#include "basic/stats_simd.h"

namespace vpk::VP_CLASS_NS
{
namespace tone_typed
{
// Eight float32 values to int16: clamped to the int16 range first, so that a value too large for int32
// still saturates to the bound of its sign, then rounded by the MXCSR (NaN gives -32768).
inline V4i toInt16(V4f lo, V4f hi)
{
    const V4f low = V4f::broadcast(-32768.0f), high = V4f::broadcast(32767.0f);
    // The value first: a NaN gives the lower bound.
    lo = min(max(lo, low), high);
    hi = min(max(hi, low), high);
    return packSaturate16(roundToInts(lo), roundToInts(hi));
}

// y[n] = b y[n-8] - y[n-16] in float32 continued from 16 seeds; outputs y[16] on, rounded to int16.
inline void toneS16(const float* seeds, int16_t* dst, int32_t n, float b)
{
    const V4f vb = V4f::broadcast(b);
    V4f old0 = V4f::loadu(seeds), old1 = V4f::loadu(seeds + 4);
    V4f new0 = V4f::loadu(seeds + 8), new1 = V4f::loadu(seeds + 12);
    for (; n > 0; n -= 8, dst += 8)
    {
        const V4f y0 = vb * new0 - old0;
        const V4f y1 = vb * new1 - old1;
        const V4i out = toInt16(y0, y1);
        if (n >= 8)
            out.storeu(dst);
        else
        {
            alignas(16) int16_t t[8];
            out.store(t);
            std::memcpy(dst, t, static_cast<size_t>(n) * sizeof(int16_t));
            break;
        }
        old0 = new0;
        old1 = new1;
        new0 = y0;
        new1 = y1;
    }
}

// y[n] = b y[n-4] - y[n-8] in float64 for the count samples from p on, reading the 8 values before p.
inline void toneF64(double* p, int32_t n, double b)
{
    const V2d vb = V2d::broadcast(b);
    auto single = [&](double* q) { storeAny(q, b * loadAny(q - 4) - loadAny(q - 8)); };
    if ((addressOf(p) & 15) == 8 && n > 0)
    {
        single(p);
        ++p;
        --n;
    }
    if (n >= 4)
    {
        const bool aligned = (addressOf(p) & 15) == 0;
        V2d old0 = V2d::loadu(p - 8), old1 = V2d::loadu(p - 6);
        V2d new0 = V2d::loadu(p - 4), new1 = V2d::loadu(p - 2);
        for (; n >= 4; n -= 4, p += 4)
        {
            const V2d y0 = vb * new0 - old0;
            const V2d y1 = vb * new1 - old1;
            if (aligned)
            {
                y0.stream(p);
                y1.stream(p + 2);
            }
            else
            {
                y0.storeu(p);
                y1.storeu(p + 2);
            }
            old0 = new0;
            old1 = new1;
            new0 = y0;
            new1 = y1;
        }
        if (aligned)
            _mm_sfence();
    }
    for (; n > 0; --n, ++p)
        single(p);
}
} // namespace tone_typed
} // namespace vpk::VP_CLASS_NS
