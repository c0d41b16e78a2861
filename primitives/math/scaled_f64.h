// Finite float64 values held as m 2^e with |m| in [1, 2), so that products, sums and quotients of parts from
// the whole float64 range are formed without an overflow or underflow on the way: a part far smaller than
// the others keeps its digits, and only the final scaling rounds into the denormals or to an infinity.
// Exponents are read from the bits and applied by products with powers of two, so the thread's modes act
// as on any float64 product: a denormal reads as zero while denormals-are-zero is set, and a denormal result
// is flushed with flush-to-zero (the library's exponent functions read and build bits past both modes).
#pragma once

#include "core/class_name.h"
#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
namespace scaled
{
struct Wide
{
    double m;
    int e;
};
// The exponent of a zero: far enough below any other that a sum never lets it count.
constexpr int kZeroExponent = -(1 << 20);

// 2^k for k in [-1022, 1023].
inline double powerOfTwo(int k)
{
    return doubleOf(static_cast<uint64_t>(k + 1023) << 52);
}

// x 2^k for |x| below 16: the exact factors first, so that the only rounding (into the denormals, or to an
// infinity) comes from the last product. An earlier product rounds only when the result lies below 2^-2040,
// where every rounding mode gives what the exact product would.
inline double timesPowerOfTwo(double x, int k)
{
    k = k < -2200 ? -2200 : (k > 2200 ? 2200 : k);
    for (; k > 1023; k -= 1023)
        x = x * powerOfTwo(1023);
    for (; k < -2044; k += 1022)
        x = x * powerOfTwo(-1022);
    if (k < -1022)
    {
        x = x * powerOfTwo(k + 1022);
        k = -1022;
    }
    return x * powerOfTwo(k);
}

// A finite x as m 2^e (a zero keeps its sign in m).
inline Wide wideOf(double x)
{
    int bias = 0;
    if ((bitsOfD(x) & 0x7FF0000000000000ull) == 0)
    {
        x = x * 0x1p54; // a denormal becomes normal, or zero under denormals-are-zero
        bias = 54;
        if ((bitsOfD(x) & 0x7FFFFFFFFFFFFFFFull) == 0)
            return {x, kZeroExponent};
    }
    const uint64_t b = bitsOfD(x);
    return {doubleOf((b & 0x800FFFFFFFFFFFFFull) | 0x3FF0000000000000ull),
            static_cast<int>((b >> 52) & 0x7FF) - 1023 - bias};
}

inline Wide times(Wide a, Wide b)
{
    return {a.m * b.m, a.e + b.e};
}
// a + b for mantissas below 8 (a sum of two products of mantissas).
inline Wide plus(Wide a, Wide b)
{
    const int e = a.e > b.e ? a.e : b.e;
    return {timesPowerOfTwo(a.m, a.e - e) + timesPowerOfTwo(b.m, b.e - e), e};
}
inline Wide minus(Wide a, Wide b)
{
    return plus(a, {-b.m, b.e});
}
// sqrt(a) for a positive a with a mantissa below 8.
inline Wide rootOf(Wide a)
{
    const bool odd = (a.e & 1) != 0;
    return {lane0(sqrtLane0(V2d::lane0Only(odd ? a.m * 2.0 : a.m))), (odd ? a.e - 1 : a.e) / 2};
}
// a / b as a float64 for a non-zero b.
inline double quotient(Wide a, Wide b)
{
    return timesPowerOfTwo(a.m / b.m, a.e - b.e);
}
} // namespace scaled
} // namespace
} // namespace vpk::VP_CLASS_NS
