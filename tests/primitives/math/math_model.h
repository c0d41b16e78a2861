// Scalar models of the elementary-function kernels: the same operations in the same order on single
// elements, with the processor's estimates taken through _mm_rcp_ss and _mm_rsqrt_ss, so the kernels can
// be compared bit for bit. Grouping rules (which elements share an exact path or a shared division) are
// modelled where they change results.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "primitives/support.h"

namespace mathmodel
{
using vptest::bitsOf;
using vptest::bitsOfD;
using vptest::doubleOf;
using vptest::floatOf;

// The estimate's bits depend on the processor, so the models match a kernel only when both run on
// the same machine.
inline float rcp(float x)
{
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
}
inline float rsqrt(float x)
{
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
}
// Takes the SSE instruction so that rounding and denormal handling follow the current MXCSR mode,
// as in a kernel running under it.
inline float sqrtExact(float x)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
}
inline double sqrtExactD(double x)
{
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x)));
}
inline uintptr_t addr(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// ---- exp --------------------------------------------------------------------------------------------------
inline float exp(float x)
{
    const uint32_t xb = bitsOf(x);
    // About -87.34, where the result would leave the normal range. A NaN fails this comparison and
    // goes on.
    if (x <= floatOf(0xC2AEAC4Au))
        return 0.0f;
    // Compared as signed integers: negative inputs, NaNs with the sign bit included, come out
    // below the limit and pass on to the arithmetic, where a NaN stays NaN.
    if (static_cast<int32_t>(xb) > 0x42AE3333)
        return (xb & 0x7FC00000u) == 0x7FC00000u ? floatOf(0x7FC00000u) : floatOf(0x7F800000u);
    // 1.5 * 2^23, where neighbouring floats are 1 apart, so the addition rounds x * log2(e) to an
    // integer held in the low bits of v. For x = 1, v is 12582913 and k is 1.
    const float round = floatOf(0x4B400000u);
    const float v = x * floatOf(0x3FB8AA3Bu) + round;
    const float k = v - round;
    // Moves the integer into the exponent field; unsigned wraparound handles negative k. k = 1
    // gives 0x40000000 (2.0), k = -1 gives 0x3F000000 (0.5).
    const uint32_t scale = ((bitsOf(v) & 0xFFFFu) << 23) + 0x3F800000u;
    // Subtracts k * ln 2 in two parts. The first constant has few significant bits, so its product
    // with k is exact; regrouping the sum would change the result bits.
    const float r = (k * floatOf(0xBF318000u) + x) + k * floatOf(0x395E8083u);
    // e^r as (even + odd) / (even - odd), with even = 12(r^2 + 10) and odd = r(r^2 + 60). At r = 0
    // this is 120 / 120 = 1.
    const float s = r * r + 10.0f;
    const float odd = (s + 50.0f) * r;
    const float even = s * 12.0f;
    const float num = odd + even, den = even - odd;
    const float y0 = rcp(den);
    const float y1 = y0 * (2.0f - den * y0);
    return (y1 * num) * floatOf(scale);
}

// ---- ln ---------------------------------------------------------------------------------------------------
struct LnParts
{
    // x = m * 2^e for positive normal x, with m from about 0.707 to 1.414.
    float m;
    int32_t e;
};
inline LnParts lnDecompose(float x)
{
    const uint32_t b = bitsOf(x);
    // The cast comes before the shift, so the shift keeps the sign for x below 0.5. For 1.5, e0 is
    // 1 and m is 0.75; for 1.0, the branch below gives m = 1 and e = 0.
    const int32_t e0 = static_cast<int32_t>((b & 0xFF800000u) - 0x3F000000u) >> 23;
    const uint32_t f = b & 0x007FFFFFu;
    if (f < 0x003504F2u)
        return {floatOf(f | 0x3F800000u), e0 - 1};
    return {floatOf(f | 0x3F000000u), e0};
}
inline float lnFinish(float z, int32_t e)
{
    // With z = (m - 1) / (m + 1), ln m is an odd series in z that starts with 2z; e * ln 2 is
    // added last.
    const float w = z * z;
    float p = floatOf(0x3E7353DAu) * w + floatOf(0x3E920CCAu);
    p = p * w + floatOf(0x3ECCCD95u);
    p = p * w + floatOf(0x3F2AAAAAu);
    p = p * w + 2.0f;
    return p * z + static_cast<float>(e) * floatOf(0x3F317218u);
}
inline float lnScreen(float x, int32_t e, float computed)
{
    // Zeros, negative values, infinities and NaNs decompose to exponents outside this range, so
    // ordinary values skip the tests below.
    if (e >= -62 && e <= 63)
        return computed;
    const uint32_t b = bitsOf(x);
    if (b == 0)
        return floatOf(0xFF800000u);
    // Also takes -0 and NaNs with the sign bit set, so this test must stay ahead of the NaN test,
    // which returns its input.
    if (b & 0x80000000u)
        return floatOf(0xFFC00000u);
    if ((b & 0x7FC00000u) == 0x7FC00000u)
        return x;
    if (b == 0x7F800000u)
        return x; // +inf stays +inf
    return computed;
}
inline float lnShort(float x)
{
    const LnParts p = lnDecompose(x);
    return lnScreen(x, p.e, lnFinish((p.m - 1.0f) / (p.m + 1.0f), p.e));
}
// Element a of a blocked pair (a, b): one division shared by both.
inline float lnPaired(float xa, float xb, bool first)
{
    // m comes from the fraction bits alone, so it is finite even for a NaN or zero. The product pa
    // * pb stays between about 2.9 and 5.9, and a special element cannot spoil its partner.
    const LnParts a = lnDecompose(xa), b = lnDecompose(xb);
    const float pa = a.m + 1.0f, pb = b.m + 1.0f;
    const float u = 1.0f / (pa * pb);
    // Multiplying by the partner's denominator cancels it from the shared reciprocal. The extra
    // roundings can make the last bits differ from lnShort.
    const float z = first ? ((a.m - 1.0f) * pb) * u : ((b.m - 1.0f) * pa) * u;
    return first ? lnScreen(xa, a.e, lnFinish(z, a.e)) : lnScreen(xb, b.e, lnFinish(z, b.e));
}
// One kernel call (a chunk): src and dst give the addresses that decide the blocked path.
inline void lnChunk(const float* x, int64_t n, uintptr_t srcAddr, uintptr_t dstAddr, bool sameArray,
                    uintptr_t align, float* out)
{
    // h is the index of the first element at an aligned destination, or -1 without a blocked path.
    // With align 16 and a destination at 4 modulo 16, h is (16 - 4) / 4 = 3.
    int64_t h = -1;
    if (n >= 32 && dstAddr % 4 == 0 && (sameArray || srcAddr % align == dstAddr % align))
        h = static_cast<int64_t>(((align - dstAddr % align) % align) / 4);
    // Fills in the short path everywhere first; the groups below then overwrite their part. x is
    // read again there, so out must not overlap x, even when sameArray is set.
    for (int64_t i = 0; i < n; ++i)
        out[i] = lnShort(x[i]);
    if (h < 0)
        return;
    // Element j is paired with j + 4. For n = 32 and h = 3 the groups start at 3, 11 and 19,
    // leaving 0 to 2 and 27 to 31 with the short path.
    for (int64_t g = h; g + 8 <= n; g += 8)
        for (int j = 0; j < 4; ++j)
        {
            out[g + j] = lnPaired(x[g + j], x[g + j + 4], true);
            out[g + j + 4] = lnPaired(x[g + j], x[g + j + 4], false);
        }
}

// ---- polar ------------------------------------------------------------------------------------------------
inline float polarSine(float r)
{
    const float z = r * r;
    float p = floatOf(0x36307fa3u) * z + floatOf(0xb94fd5b1u);
    p = p * z + floatOf(0x3c08880au);
    p = p * z + floatOf(0xbe2aaaaau);
    // r is added last, so the small correction does not disturb its leading bits.
    return p * (z * r) + r;
}
inline float polarReduce(float x, float c)
{
    // Subtracts c * pi in five parts, largest first, so that little is lost when x is close to c *
    // pi. The parentheses fix the rounding order.
    return ((((x - c * floatOf(0x40490000u)) - c * floatOf(0x3a7da000u)) - c * floatOf(0x34222000u)) -
            c * floatOf(0x2cb40000u)) -
           c * floatOf(0x284234c4u);
}
inline void polar(float mag, float x, float& re, float& im)
{
    // q is x / pi. The sine uses the nearest multiple k * pi, the cosine the half-odd multiple m *
    // pi; an odd k flips both signs. For x = 2: k = 1, m = 0.5, rs = -1.1416, rc = 0.4292, and the
    // flipped sines are 0.909 and -0.416.
    const float q = x * floatOf(0x3ea2f983u);
    const float t = static_cast<float>(_mm_cvttss_si32(_mm_set_ss(q)));
    const int32_t k = _mm_cvtss_si32(_mm_set_ss(q));
    const float kf = static_cast<float>(k);
    const uint32_t flip = static_cast<uint32_t>(k) << 31;
    const float m = floatOf(bitsOf(std::fabs(t) + 0.5f) | (bitsOf(x) & 0x80000000u));
    const float rs = polarReduce(x, kf);
    const float rc = std::fabs(polarReduce(x, m));
    re = floatOf(bitsOf(polarSine(rc)) ^ flip) * mag;
    im = floatOf(bitsOf(polarSine(rs)) ^ flip) * mag;
}

// ---- phase ------------------------------------------------------------------------------------------------
inline float refinedRcp(float a)
{
    // One Newton step on the estimate. Where the estimate is infinite, as for a = 0, the result is
    // not finite.
    const float r = rcp(a);
    return r * (2.0f - a * r);
}
// Special-value table, with finite parts whose ratio cannot be formed getting the angle of their values.
inline float phaseSpecial(float re, float im)
{
    const uint32_t rb = bitsOf(re), ib = bitsOf(im);
    const uint32_t ra = rb & 0x7fffffffu, ia = ib & 0x7fffffffu, s = ib & 0x80000000u;
    const bool imNan = std::isnan(im), imInf = std::isinf(im);
    // Both parts zero give +0 whatever their signs, unlike atan2. NaN results here and below lose
    // their sign bit.
    if (ra == 0)
        return ia == 0 ? 0.0f : imNan ? floatOf(ia) : floatOf(0x3fc90fdbu | s);
    if (std::isnan(re))
        return floatOf(ra);
    if (imNan)
        return floatOf(ia);
    if (re == -INFINITY)
        return floatOf((imInf ? 0x4016cbe4u : 0x40490fdbu) | s);
    if (re == INFINITY)
        return imInf ? floatOf(0x3f490fdbu | s) : 0.0f;
    if (imInf)
        return floatOf(0x3fc90fdbu | s);
    // Denormals by their value, whatever the denormals-are-zero mode.
    auto value = [](float v)
    {
        // Under denormals-are-zero a conversion would read 0, so the value is rebuilt from its
        // fraction bits times 2^-149.
        const uint32_t b = bitsOf(v);
        if ((b & 0x7f800000u) != 0)
            return static_cast<double>(v);
        return std::copysign(std::ldexp(static_cast<double>(b & 0x007fffffu), -149), (b >> 31) ? -1.0 : 1.0);
    };
    return static_cast<float>(std::atan2(value(im), value(re)));
}
// Phases of one group of up to four elements (the kernel pads a partial group with (1, 1)).
inline void phaseGroup(const float* re, const float* im, int count, float* out)
{
    float a[4], b[4];
    bool exactDivision = false;
    for (int j = 0; j < 4; ++j)
    {
        const float r = j < count ? re[j] : 1.0f, i = j < count ? im[j] : 1.0f;
        a[j] = std::fabs(r) == 0.0f ? 1.0f : std::fabs(r);
        b[j] = std::fabs(i);
        // Written as a negated comparison so that a NaN counts too. One such element switches the
        // whole group to true division; the (1, 1) padding never does.
        if (!(a[j] < floatOf(0x7b4097ceu)))
            exactDivision = true;
    }
    for (int j = 0; j < count; ++j)
    {
        // A ratio that is not finite sends the element to phaseSpecial, even if both parts are
        // finite.
        const float t = exactDivision ? b[j] / a[j] : b[j] * refinedRcp(a[j]);
        const bool special =
            std::fabs(re[j]) == 0.0f || !std::isfinite(re[j]) || !std::isfinite(im[j]) || !std::isfinite(t);
        if (special)
        {
            out[j] = phaseSpecial(re[j], im[j]);
            continue;
        }
        // Ratios above 1 use atan(t) = pi/2 - atan(1/t), which keeps the rational approximation on
        // 0 to about 1.
        const bool big = t > 1.0f;
        const float u = big ? refinedRcp(t) : t;
        const float w = u * u;
        const float n =
            u * (((floatOf(0x3c0c443bu) * w + floatOf(0x3e8f9e4bu)) * w + floatOf(0x3f8f63d4u)) * w + 1.0f);
        const float d =
            ((floatOf(0x3d48c6abu) * w + floatOf(0x3f10a5dfu)) * w + floatOf(0x3fba0e7du)) * w + 1.0f;
        float angle = n * refinedRcp(d);
        if (big)
            angle = floatOf(0x3fc90fdbu) - angle;
        // Mirrors into the left half-plane before the sign of im is applied. For (-1, -1): about
        // pi/4, then 3pi/4, then -3pi/4.
        if (re[j] < 0.0f)
            angle = floatOf(0x40490fdbu) - angle;
        out[j] = floatOf(bitsOf(angle) | (bitsOf(im[j]) & 0x80000000u));
    }
}

// ---- magnitude --------------------------------------------------------------------------------------------
inline float magRefine(float s)
{
    // s * y approximates the root and one Newton step refines it. At s = 0 or infinity this forms
    // 0 * infinity, so callers take sqrtExact there.
    const float y = rsqrt(s);
    const float t = s * y;
    const float u = y * t;
    const float v = t * -0.5f;
    return v * (u - 3.0f);
}
inline void magnitude(const float* c, int32_t n, uintptr_t dstAddr, float* out)
{
    int32_t i = 0;
    const float flmin = floatOf(0x00800000u);
    // Single elements only from a destination at 4, 8 or 12 modulo 16 (never from one not a multiple of 4).
    for (; i < n && ((dstAddr + 4 * i) & 15) != 0 && ((dstAddr + 4 * i) & 3) == 0; ++i)
    {
        // A sum equal to flmin is still refined here, whereas in the blocks below it makes the
        // block exact.
        const float s = c[2 * i] * c[2 * i] + c[2 * i + 1] * c[2 * i + 1];
        out[i] = (!(s >= flmin) || s == INFINITY) ? sqrtExact(s) : magRefine(s);
    }
    for (; i < n; i += 8)
    {
        const int32_t end = n - i < 8 ? n : i + 8;
        bool exact = false;
        for (int32_t j = i; j < end; ++j)
        {
            const float s = c[2 * j] * c[2 * j] + c[2 * j + 1] * c[2 * j + 1];
            // One zero, denormal, infinite or NaN sum makes its whole block exact, so an element's
            // bits can depend on its neighbours.
            exact |= !(s > flmin) || s == INFINITY;
        }
        for (int32_t j = i; j < end; ++j)
        {
            const float s = c[2 * j] * c[2 * j] + c[2 * j + 1] * c[2 * j + 1];
            out[j] = exact ? sqrtExact(s) : magRefine(s);
        }
    }
}

// ---- square roots -----------------------------------------------------------------------------------------
inline bool positiveNormal(float x)
{
    const uint32_t b = bitsOf(x);
    // As unsigned integers, negative values, infinities and NaNs lie above the range, zero and
    // denormals below it.
    return b >= 0x00800000u && b < 0x7F800000u;
}
inline float sqrtRefine(float x)
{
    const float y = rsqrt(x);
    const float t = x * y;
    const float u = y * t - 3.0f;
    const float v = t * -0.5f;
    return u * v;
}
// Float32 root of a whole call: avx selects the class-5 blocking. Returns the negative flag.
inline bool sqrtF32(const float* x, int32_t n, uintptr_t dstAddr, bool avx, float* out)
{
    // Tests address bits 2 to 4 (32-byte blocks) or 2 and 3 (16-byte blocks) and ignores the
    // lowest two, so a destination that is not a multiple of 4 also leaves the head loop.
    const uintptr_t headMask = avx ? 28 : 12;
    const int32_t block = avx ? 32 : 16;
    bool flag = false;
    int32_t i = 0;
    // Unlike x < 0, this also reports NaNs with the sign bit set, and negative denormals whatever
    // the MXCSR mode.
    auto bySign = [](float v) { return (bitsOf(v) & 0x80000000u) != 0 && bitsOf(v) != 0x80000000u; };
    for (; i < n && ((dstAddr + 4 * i) & headMask) != 0; ++i)
    {
        out[i] = sqrtExact(x[i]);
        flag |= avx ? bySign(x[i]) : x[i] < 0.0f;
    }
    for (; n - i >= block; i += block)
    {
        bool special = false;
        for (int32_t j = i; j < i + block; ++j)
            special |= !positiveNormal(x[j]);
        for (int32_t j = i; j < i + block; ++j)
        {
            out[j] = special ? sqrtExact(x[j]) : sqrtRefine(x[j]);
            flag |= special && x[j] < 0.0f;
        }
    }
    // Fixed before the loop changes i: with an odd remainder, only the final element is judged by
    // its sign bit.
    const bool lastAlone = avx && (n - i) % 2 == 1;
    for (; i < n; ++i)
    {
        out[i] = sqrtExact(x[i]);
        flag |= (lastAlone && i == n - 1) ? bySign(x[i]) : x[i] < 0.0f;
    }
    return flag;
}

inline double sqrtNewton(double x)
{
    const uint64_t xb = bitsOfD(x);
    // Keeps the lowest exponent bit, so m lies in [0.5, 2) and x / m is an even power of two. For
    // x = 8, m is 0.5; for x = 16, m is 1.
    const double m = doubleOf((xb & 0x001FFFFFFFFFFFFFull) | 0x3FE0000000000000ull);
    const float mf = static_cast<float>(m);
    const float y0 = rsqrt(mf);
    // One Newton step in float, then two in double; the last of them refines the root itself.
    const float y1f = ((y0 * y0) * mf - 3.0f) * (y0 * -0.5f);
    const double y1 = y1f;
    const double y2 = ((y1 * y1) * m - 3.0) * (y1 * -0.5);
    const double s = m * y2;
    const double r = (y2 * s - 3.0) * (s * -0.5);
    // Half the exponent difference, still in its place in the high word; the signed shift serves x
    // below m. For x = 16 it adds 2 to the exponent, turning 1 into 4.
    const int32_t j =
        static_cast<int32_t>(static_cast<uint32_t>(xb >> 32) - static_cast<uint32_t>(bitsOfD(m) >> 32)) >> 1;
    const uint64_t rb = bitsOfD(r);
    const uint32_t hi = static_cast<uint32_t>(rb >> 32) + static_cast<uint32_t>(j);
    return doubleOf((static_cast<uint64_t>(hi) << 32) | (rb & 0xFFFFFFFFull));
}
inline bool sqrtF64(const double* x, int32_t n, uintptr_t dstAddr, double* out)
{
    bool flag = false;
    int32_t i = 0;
    // One single element brings a destination at 8 modulo 16 to a 16-byte boundary.
    if (n > 0 && (dstAddr & 8) != 0)
    {
        out[0] = sqrtExactD(x[0]);
        flag |= x[0] < 0.0;
        i = 1;
    }
    for (; n - i >= 4; i += 4)
    {
        bool special = false;
        for (int32_t j = i; j < i + 4; ++j)
            special |= std::isnan(x[j]) || !(x[j] > doubleOf(0x0010000000000000ull)) || x[j] == INFINITY;
        for (int32_t j = i; j < i + 4; ++j)
        {
            out[j] = special ? sqrtExactD(x[j]) : sqrtNewton(x[j]);
            // A negative element always makes its group special, so refined groups have nothing to
            // report.
            flag |= special && x[j] < 0.0;
        }
    }
    for (; i < n; ++i)
    {
        out[i] = sqrtExactD(x[i]);
        flag |= x[i] < 0.0;
    }
    return flag;
}
} // namespace mathmodel
