// e^x on float32: k = round(x log2 e), r = x - k ln 2 in two parts, a (3,3) Pade quotient of e^r divided
// through a refined reciprocal estimate, times 2^k built on the bit pattern. Inputs at or below
// -87.3365 give +0, inputs whose bit pattern exceeds that of 87.1 give +inf (a quiet positive NaN the
// default NaN), so no result is ever computed from an out-of-range 2^k.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
inline V4f expGroup(V4f x)
{
    const V4i xi = asInts(x);
    const V4f low = cmpLe(x, V4f::splatBits(0xC2AEAC4Au));
    const V4f high = asFloats(cmpGt(xi, V4i::splatBits(0x42AE3333u)));

    const V4f round = V4f::splatBits(0x4B400000u); // 1.5 * 2^23
    const V4f v = x * V4f::splatBits(0x3FB8AA3Bu) + round;
    const V4f k = v - round;
    const V4i scale = shiftLeft<23>(bitAnd(asInts(v), V4i::splatBits(0xFFFFu))) + V4i::splatBits(0x3F800000u);
    const V4f r = (k * V4f::splatBits(0xBF318000u) + x) + k * V4f::splatBits(0x395E8083u);

    const V4f s = r * r + V4f::splatBits(0x41200000u);
    const V4f odd = (s + V4f::splatBits(0x42480000u)) * r;
    const V4f even = s * V4f::splatBits(0x41400000u);
    const V4f num = odd + even;
    const V4f den = even - odd;
    const V4f y0 = rcp(den);
    const V4f y1 = y0 * (V4f::splatBits(0x40000000u) - den * y0);
    const V4f res = y1 * num * asFloats(scale);

    const V4f quiet = asFloats(cmpEq(bitAnd(xi, V4i::splatBits(0x7FC00000u)), V4i::splatBits(0x7FC00000u)));
    const V4f highValue = select(quiet, V4f::splatBits(0x7FC00000u), V4f::splatBits(0x7F800000u));
    return bitAndNot(low, select(high, highValue, res));
}

// Clears the invalid, denormal, divide-by-zero, overflow and underflow flags when any is set: the
// replaced out-of-range lanes raise them while computing values nobody sees.
inline void expClearFlags()
{
    const unsigned csr = _mm_getcsr();
    if ((csr & 0x1Fu) != 0)
        _mm_setcsr(csr & 0xFFE0u);
}

inline void expKernel(const float* s, float* d, int32_t n)
{
    int32_t i = 0;
    for (; n - i >= 4; i += 4)
        expGroup(V4f::loadu(s + i)).storeu(d + i);
    const int32_t rest = n - i;
    if (rest > 0)
    {
        // The unused lanes repeat the last element, so they raise nothing the real ones do not.
        float in[4], out[4];
        for (int j = 0; j < 4; ++j)
            in[j] = loadAny(s + i + (j < rest ? j : rest - 1));
        expGroup(V4f::loadu(in)).storeu(out);
        for (int j = 0; j < rest; ++j)
            storeAny(d + i + j, out[j]);
    }
    expClearFlags();
}
} // namespace
} // namespace vpk::VP_CLASS_NS
