// Float64 exponential. Fewer than four elements go to the runtime exp. Longer arrays run from the last
// element toward the first: values near or past the range limits are settled at once, the others are
// reduced as x = n ln2 + r and evaluated four at a time by a rational approximation whose four divisions
// share one; the one to three ordinary elements left nearest the start again use the runtime exp.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <math.h>
#include <stdint.h>

#include "simd/vec.h"
#include "vp.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
constexpr double kExpInvLn2 = 1.4426950408889634;
constexpr double kExpLn2Hi = 0.6931471803691238;     // 0x3FE62E42FEE00000
constexpr double kExpLn2Lo = 1.9082149292705877e-10; // 0x3DEA39EF35793C76
constexpr double kExpP1 = 0.16666666666666602;
constexpr double kExpP2 = -0.0027777777777015593;
constexpr double kExpP3 = 6.613756321437934e-05;
constexpr double kExpP4 = -1.6533902205465252e-06;
constexpr double kExpP5 = 4.1381367970572385e-08;
constexpr double kExpRound = 4503599627370496.0;  // 2^52
constexpr uint32_t kExpSpecialHigh = 0x4086232B;  // |x| >= 708.39599609375
constexpr uint32_t kExpOverflowHigh = 0x40862E42; // x >= 709.7822265625

inline uint32_t expHighAbs(double x)
{
    return static_cast<uint32_t>(bitsOfD(x) >> 32) & 0x7FFFFFFFu;
}

// Four ordinary elements, each with its destination.
inline void expGroup(const double (&x)[4], double* const (&out)[4])
{
    double n[4], hi[4], lo[4], r[4], c[4], d[4];
    for (int i = 0; i < 4; ++i)
    {
        const double t = x[i] * kExpInvLn2;
        const double round = (bitsOfD(x[i]) >> 63) != 0 ? -kExpRound : kExpRound;
        n[i] = (t + round) - round;
        hi[i] = x[i] - n[i] * kExpLn2Hi;
        lo[i] = n[i] * kExpLn2Lo;
        r[i] = hi[i] - lo[i];
        const double r2 = r[i] * r[i];
        c[i] = r[i] - r2 * (kExpP1 + r2 * (kExpP2 + r2 * (kExpP3 + r2 * (kExpP4 + r2 * kExpP5))));
        d[i] = 2.0 - c[i];
    }
    // One division for the four quotients: each is the shared reciprocal times the other three factors.
    const double d01 = d[0] * d[1], d23 = d[2] * d[3];
    const double inv = 1.0 / (d01 * d23);
    const double q[4] = {(d[1] * d23) * inv, (d[0] * d23) * inv, (d01 * d[3]) * inv, (d01 * d[2]) * inv};
    for (int i = 0; i < 4; ++i)
    {
        const double y = ((hi[i] + 1.0) - lo[i]) + (r[i] * c[i]) * q[i];
        const int64_t shift = static_cast<int64_t>(n[i]) * (int64_t{1} << 52);
        *out[i] = doubleOf(bitsOfD(y) + static_cast<uint64_t>(shift));
    }
}

inline VpStatus expF64(const double* src, double* dst, int32_t count)
{
    if (src == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    if (count < 1)
        return VP_ERR_SIZE;
    if (count < 4)
    {
        for (int32_t i = 0; i < count; ++i)
            dst[i] = exp(src[i]);
        return VP_OK;
    }
    double x[4];
    double* out[4];
    int pending = 0;
    for (int32_t i = count - 1; i >= 0; --i)
    {
        const double v = src[i];
        const uint32_t high = expHighAbs(v);
        if (high >= kExpSpecialHigh)
        {
            if (v != v)
                dst[i] = v + v;
            else if ((bitsOfD(v) >> 63) != 0)
                dst[i] = 0.0;
            else if (high >= kExpOverflowHigh)
                dst[i] = HUGE_VAL;
            else
            {
                x[pending] = v;
                out[pending++] = dst + i;
            }
        }
        else
        {
            x[pending] = v;
            out[pending++] = dst + i;
        }
        if (pending == 4)
        {
            expGroup(x, out);
            pending = 0;
        }
    }
    for (int j = 0; j < pending; ++j)
        *out[j] = exp(x[j]);
    return VP_OK;
}
} // namespace
} // namespace vpk::VP_CLASS_NS
