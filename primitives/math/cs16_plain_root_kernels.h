// Principal square root of complex int16 elements (interleaved re, im), rounded to integers, four elements
// per step. |z|^2 is the exact integer sum of squares (its one overflowing case, both parts -32768, held at
// 2^31 - 1); |z| is the estimate with one Newton step, truncated and corrected to the nearest integer in
// exact integer arithmetic. The halved sums (|z| + re) / 2 and (|z| - re) / 2, rounded half up, get roots
// from the estimate with one Newton step (0 for a zero sum), converted by the MXCSR rounding mode; the
// imaginary part takes the input's sign, and packing saturates to int16.
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace cs16e
{
// 0.5 x y (3 - x y^2) from the estimate y of 1/sqrt(x), as (y p - 3)(p (-1/2)) with p = x y.
inline V4f refinedRoot(V4f x)
{
    const V4f y = rsqrt(x);
    const V4f p = x * y;
    return (y * p - V4f::splatBits(0x40400000u)) * (p * V4f::splatBits(0xBF000000u));
}

// Root of a non-negative int32 lane rounded by the MXCSR mode; a zero lane gives 0.
inline V4i rootOfHalfSum(V4i h)
{
    const V4i zero = cmpEq(h, V4i::zero());
    // The operand of a zero lane is raised to 1 so the estimate never sees 0 (its result is replaced).
    const V4f x = max(toFloats(h), V4f::splatBits(0x3F800000u));
    return bitAndNot(zero, roundToInts(refinedRoot(x)));
}

// Four elements (re, im int16 pairs) to their four roots.
inline V4i step(V4i z)
{
    const V4i re = shiftRightArithmetic<16>(shiftLeft<16>(z));
    const V4i im = shiftRightArithmetic<16>(z);
    V4i sumSquares = multiplyAddPairs16(z, z);
    // The overflowing sum reads 0x80000000; adding the all-ones mask makes it 2^31 - 1.
    sumSquares = sumSquares + cmpLt(sumSquares, V4i::zero());
    // Raised to 0.5 so the estimate never sees 0: its root truncates to 0, which the correction keeps.
    const V4f x = max(toFloats(sumSquares), V4f::splatBits(0x3F000000u));
    V4i r = truncateToInts(refinedRoot(x));
    // r + 1 where v - r > r^2: the nearest integer, since no integer's root lies halfway. r is at most
    // 46340 here, so r^2 fits.
    r = r - cmpGt(sumSquares - r, mulLow32(r, r));
    const V4i one = V4i::broadcast(1);
    const V4i realPart = rootOfHalfSum(shiftRightArithmetic<1>(r + re + one));
    V4i imagPart = rootOfHalfSum(shiftRightArithmetic<1>(r - re + one));
    imagPart = select(cmpLt(im, V4i::zero()), V4i::zero() - imagPart, imagPart);
    return packSaturate16(interleaveLo(realPart, imagPart), interleaveHi(realPart, imagPart));
}

inline void partialStep(const int16_t* s, int16_t* d, int32_t count)
{
    alignas(16) int16_t in[8] = {}, out[8];
    std::memcpy(in, s, 4 * static_cast<size_t>(count));
    step(V4i::loadu(in)).store(out);
    std::memcpy(d, out, 4 * static_cast<size_t>(count));
}

inline void kernel(const int16_t* src, int16_t* dst, int32_t n)
{
    // A head of up to three elements brings the destination to 16-byte alignment (when it is at a
    // multiple of 4), a tail of up to three follows the steps; each is one partial step.
    int32_t i = static_cast<int32_t>(((0u - addressOf(dst)) & 15u) >> 2);
    if (i > n)
        i = n;
    if (i > 0)
        partialStep(src, dst, i);
    for (; n - i >= 4; i += 4)
        step(V4i::loadu(src + 2 * i)).storeu(dst + 2 * i);
    if (i < n)
        partialStep(src + 2 * i, dst + 2 * i, n - i);
}
} // namespace cs16e
} // namespace
} // namespace vpk::VP_CLASS_NS
