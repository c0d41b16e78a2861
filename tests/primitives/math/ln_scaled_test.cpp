// Scaled integer logarithm kernels of classes 0-1, 2-3 and 4: bit-exact against a scalar model (which
// elements take the shared-division path depends on the addresses) for the five kernels at every count that
// matters, aligned and misaligned, in both MXCSR modes; the listed values, clamps, codes and the scale
// function.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "math/math_copies.h"
#include "support/processor_class.h"
#include "primitives/math/math_model.h"
#include "primitives/math/math_support.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::floatOf;
using vptest::GuardedBuffer;

// One row of kernel pointers for a processor class, so both tests can run the same checks over
// every entry of kCopies. The types come from the sse2 functions, so a copy with another signature
// fails to compile.
struct ScaledCopy
{
    int cls;
    decltype(vpk_math_ln_scaled_s32_sse2)* s32;
    decltype(vpk_math_ln_scaled_inplace_s32_sse2)* s32InPlace;
    decltype(vpk_math_ln_scaled_s32_to_s16_sse2)* s32ToS16;
    decltype(vpk_math_ln_scaled_s16_sse2)* s16;
    decltype(vpk_math_ln_scaled_inplace_s16_sse2)* s16InPlace;
    decltype(vpk_math_ln_scale_f32_sse2)* scale;
};
ScaledCopy copiesOf(int cls)
{
    // The initializer is positional: its order must follow the fields of ScaledCopy.
    return {cls,
            vpk_math_ln_scaled_s32_copies[cls],
            vpk_math_ln_scaled_inplace_s32_copies[cls],
            vpk_math_ln_scaled_s32_to_s16_copies[cls],
            vpk_math_ln_scaled_s16_copies[cls],
            vpk_math_ln_scaled_inplace_s16_copies[cls],
            vpk_math_ln_scale_f32_copies[cls]};
}
const ScaledCopy kCopies[] = {copiesOf(0), copiesOf(2), copiesOf(4)};

// Gives 2^-sf by moving the exponent field of 1.0f. For sf = 3, 0x3F800000 - 0x01800000 =
// 0x3E000000, which is 0.125; for sf = -2 the unsigned product wraps and the result is 0x40800000,
// 4.0. At sf = 127 nothing is left and the value is 0.
float scaleOf(int32_t sf)
{
    return floatOf(0x3F800000u - static_cast<uint32_t>(sf) * 0x00800000u);
}

// One element from its quotient z and exponent e.
int32_t finish(float z, int32_t e, float s)
{
    // A positive int32 is at least 1, so its exponent is nowhere near this low. The branch serves
    // the elements that have no logarithm and skips the polynomial and the clamps.
    if (e < -62)
        return INT32_MIN;
    // With z = (m - 1) / (m + 1), ln m is an odd series in z starting at 2z, so the polynomial
    // runs in w = z * z and is multiplied by z at the end.
    const float w = z * z;
    float p = floatOf(0x3E7353DAu) * w + floatOf(0x3E920CCAu);
    p = p * w + floatOf(0x3ECCCD95u);
    p = p * w + floatOf(0x3F2AAAAAu);
    p = p * w + 2.0f;
    // Adds the exponent's share, e ln 2, with the scale already multiplied into z and ln 2. The
    // grouping is part of the rule: (p * z) * s could round differently and break the bit-exact
    // comparison.
    float y = p * (z * s) + static_cast<float>(e) * (s * floatOf(0x3F317218u));
    // Both bounds are 128 inside the int32 range, the nearest floats to 2^31 that still convert. A
    // clamped result therefore differs from the INT32_MIN returned above.
    y = y > -2147483520.0f ? y : -2147483520.0f;
    y = y < 2147483520.0f ? y : 2147483520.0f;
    // Rounds in the current mode, so expected values match only if the model runs under the same
    // MXCSR setting as the kernel.
    return static_cast<int32_t>(std::nearbyint(y));
}

// The kernels' results for x at the given head of the blocked path (-1: short path only); int32 values.
std::vector<int32_t> model(const std::vector<int32_t>& x, int64_t head, float s)
{
    const int64_t n = static_cast<int64_t>(x.size());
    std::vector<int32_t> out(n);
    // First gives every element the short path's result, with a division of its own; the blocked
    // part is overwritten below.
    for (int64_t i = 0; i < n; ++i)
    {
        const mathmodel::LnParts p = mathmodel::lnDecompose(static_cast<float>(x[i]));
        out[i] = finish((p.m - 1.0f) / (p.m + 1.0f), p.e, s);
    }
    if (head < 0)
        return out;
    // Whole groups of eight only: elements before head and a tail shorter than eight keep the
    // short path's values. With n = 47 and head 0 the groups cover 0 to 39, and 40 to 46 stay as
    // they are.
    for (int64_t g = head; g + 8 <= n; g += 8)
        for (int j = 0; j < 4; ++j)
        {
            const mathmodel::LnParts a = mathmodel::lnDecompose(static_cast<float>(x[g + j]));
            const mathmodel::LnParts b = mathmodel::lnDecompose(static_cast<float>(x[g + j + 4]));
            // Elements j and j + 4 share one division: u = 1 / (pa * pb), and multiplying by the
            // other's denominator recovers each quotient. The additional roundings can change the
            // last bit, which is why the model needs to know the path.
            const float pa = a.m + 1.0f, pb = b.m + 1.0f, u = 1.0f / (pa * pb);
            out[g + j] = finish(((a.m - 1.0f) * pb) * u, a.e, s);
            out[g + j + 4] = finish(((b.m - 1.0f) * pa) * u, b.e, s);
        }
    return out;
}

// Stops at the first element that is not positive, so {7, 0, -1} gives 2 and {7, -1, 0} gives 4.
int64_t modelCode(const std::vector<int32_t>& x)
{
    for (int32_t v : x)
        if (v <= 0)
            return v == 0 ? 2 : 4;
    return 0;
}

int64_t headOf(uintptr_t a, size_t n, uintptr_t bytes)
{
    // Counts the elements up to the next 16-byte boundary: an int32 address that is 4 past one
    // gives 12 / 4 = 3. Below 32 elements, or at an address that is not a multiple of the element
    // size, no head exists and the answer is -1.
    return n >= 32 && a % bytes == 0 ? static_cast<int64_t>(((16 - a % 16) % 16) / bytes) : -1;
}

int16_t saturate(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Arrays at any byte address, through memcpy.
template <typename T> void put(T* p, const std::vector<int32_t>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
    {
        const T t = static_cast<T>(v[i]);
        std::memcpy(p + i, &t, sizeof t);
    }
}
// Widens to int32 so that results of either width compare directly with the model's vector.
template <typename T> std::vector<int32_t> get(const T* p, size_t n)
{
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        T t;
        std::memcpy(&t, p + i, sizeof t);
        v[i] = t;
    }
    return v;
}

// Draws a bit width first, then a value of that width, so small and large magnitudes both occur.
// Values start at 1 and reach at most 2^30 when wide and 2^14 otherwise, which fits int16; zeros
// and negatives are placed by the test.
std::vector<int32_t> inputs(size_t n, bool wide, uint64_t seed)
{
    mathtest::Lcg g(seed);
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t bits = g.next() % (wide ? 31 : 15);
        v[i] = static_cast<int32_t>(1 + (g.next() & ((1u << bits) - 1u)));
    }
    return v;
}

// Scratch memory aligned to 16 bytes. Up to 3 of the 16 additional floats are skipped to reach the
// boundary. p points into buf, so a copied Scratch would still point at the original's memory.
struct Scratch
{
    std::vector<float> buf;
    void* p;
    explicit Scratch(size_t n) : buf(16 + 2 * n)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(buf.data());
        p = buf.data() + ((16 - a % 16) % 16) / 4;
    }
};

// At -20 even ln 2 becomes 726817 and saturates in int16, so the smaller scales are needed to
// compare int16 results bit for bit.
const int32_t kScales[4] = {-20, -10, 0, 3};

TEST(MathLnScaled, MatchesModelAtEveryLayout)
{
    const std::vector<int32_t> wide = inputs(100, true, 3), narrow = inputs(100, false, 4);
    for (const ScaledCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (uint32_t mode : mathtest::kModesAndRoundings)
        {
            // Stays in force for the kernels and the model alike, since both round in the mode set
            // here.
            vptest::MxcsrGuard guard(mode);
            // The lengths sit on both sides of the 32-element threshold and include some that
            // leave a tail after the groups of eight.
            for (size_t n : {1, 3, 4, 7, 31, 32, 33, 40, 47, 100})
            {
                std::vector<int32_t> xw(wide.begin(), wide.begin() + n),
                    xn(narrow.begin(), narrow.begin() + n);
                // A negative element after the first zero in longer calls (in the blocked part when
                // taken).
                if (n > 20)
                    xw[17] = xn[17] = 0, xw[19] = xn[19] = -5;
                // Also valid for the int16 calls: xn has its zero and its negative element at the
                // same indexes as xw.
                const int64_t code = modelCode(xw);
                Scratch scratch(n);
                for (size_t off : {0, 4, 8, 12, 2})
                {
                    // Large scales show the last-bit differences between the two paths.
                    const int32_t sf = kScales[(n + off / 2) % 4];
                    const float s = scaleOf(sf);
                    // int32 -> int32, separate and in place; destinations congruent or not.
                    for (size_t doff : {off, (off + 4) % 16})
                    {
                        GuardedBuffer<int32_t> src(n, off), dst(n, doff);
                        put(src.data(), xw);
                        ASSERT_EQ(c.s32(src.data(), dst.data(), n, &s, scratch.p), code);
                        // One head can align both arrays only if their addresses agree modulo 16;
                        // otherwise the short path's values are expected throughout.
                        const int64_t head =
                            off == doff ? headOf(reinterpret_cast<uintptr_t>(dst.data()), n, 4) : -1;
                        ASSERT_EQ(get(dst.data(), n), model(xw, head, s))
                            << c.cls << " n=" << n << " off=" << off;
                    }
                    GuardedBuffer<int32_t> io(n, off);
                    put(io.data(), xw);
                    ASSERT_EQ(c.s32InPlace(io.data(), n, &s, scratch.p), code);
                    ASSERT_EQ(get(io.data(), n),
                              model(xw, headOf(reinterpret_cast<uintptr_t>(io.data()), n, 4), s))
                        << c.cls << " in place n=" << n << " off=" << off;

                    // int32 -> int16: the source decides the blocked path.
                    GuardedBuffer<int32_t> src(n, off);
                    GuardedBuffer<int16_t> d16(n, off / 2 + 1);
                    put(src.data(), xw);
                    ASSERT_EQ(c.s32ToS16(src.data(), d16.data(), n, sf, scratch.p), code);
                    std::vector<int32_t> want =
                        model(xw, headOf(reinterpret_cast<uintptr_t>(src.data()), n, 4), s);
                    // Narrowing comes after the int32 rule, so INT32_MIN turns into -32768 and
                    // large logarithms into 32767.
                    for (int32_t& w : want)
                        w = saturate(w);
                    ASSERT_EQ(get(d16.data(), n), want) << c.cls << " to int16 n=" << n << " off=" << off;

                    // int16 -> int16 (odd addresses too), separate and in place.
                    for (size_t soff : {off, off + 1})
                        for (size_t doff : {soff, soff + 2})
                        {
                            GuardedBuffer<int16_t> s16(n, soff), o16(n, doff), io16(n, soff);
                            put(s16.data(), xn);
                            put(io16.data(), xn);
                            ASSERT_EQ(c.s16(s16.data(), o16.data(), n, sf, scratch.p), code);
                            ASSERT_EQ(c.s16InPlace(io16.data(), n, sf, scratch.p), code);
                            const uintptr_t sa = reinterpret_cast<uintptr_t>(s16.data());
                            const uintptr_t da = reinterpret_cast<uintptr_t>(o16.data());
                            // The addresses decide, not the offsets. Separate arrays must agree
                            // modulo 16, while the in-place call depends on its own address alone;
                            // headOf turns odd addresses down in both cases.
                            std::vector<int32_t> w16 =
                                model(xn, sa % 16 == da % 16 ? headOf(da, n, 2) : -1, s);
                            std::vector<int32_t> wIn = model(xn, headOf(sa, n, 2), s);
                            for (size_t i = 0; i < n; ++i)
                                w16[i] = saturate(w16[i]), wIn[i] = saturate(wIn[i]);
                            ASSERT_EQ(get(o16.data(), n), w16)
                                << c.cls << " int16 n=" << n << " " << soff << " " << doff;
                            ASSERT_EQ(get(io16.data(), n), wIn)
                                << c.cls << " int16 in place n=" << n << " " << soff;
                        }
                }
            }
        }
    }
}

TEST(MathLnScaled, ListedValuesClampsAndCodes)
{
    for (const ScaledCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        alignas(16) float scratch[64];
        struct Row
        {
            int32_t x, sf, want32, want16;
        };
        // The wanted values are ln x * 2^-sf rounded to nearest: for {2, -10}, 0.693147 * 1024 =
        // 709.78 gives 710.
        const Row rows[] = {
            {1, 0, 0, 0},
            {1, -20, 0, 0},
            {2, 0, 1, 1},
            {1000, 0, 7, 7},
            {2147483647, 0, 21, 21},
            {2, -10, 710, 710},
            {100000, -13, 94314, 32767},  // saturated in int16
            {2, -126, 2147483520, 32767}, // clamped below 2^31, not 2147483647
            {0, 0, INT32_MIN, -32768},
            {-5, -3, INT32_MIN, -32768},
        };
        for (const Row& r : rows)
        {
            const float s = scaleOf(r.sf);
            int32_t y32 = 7;
            int16_t y16 = 7;
            const int64_t code = r.x > 0 ? 0 : r.x == 0 ? 2 : 4;
            EXPECT_EQ(c.s32(&r.x, &y32, 1, &s, scratch), code) << r.x;
            EXPECT_EQ(y32, r.want32) << c.cls << " " << r.x << " sf=" << r.sf;
            EXPECT_EQ(c.s32ToS16(&r.x, &y16, 1, r.sf, scratch), code);
            EXPECT_EQ(y16, r.want16) << c.cls << " " << r.x << " sf=" << r.sf;
            // The scratch's head holds s and s ln 2, four times each.
            EXPECT_EQ(scratch[3], s);
            EXPECT_EQ(scratch[7], s * floatOf(0x3F317218u));
        }
        const int16_t big = 32767;
        int16_t y16;
        c.s16(&big, &y16, 1, -10, scratch);
        // ln 32767 * 1024 = 10646.7, the largest int16 input at a scale where the result still
        // fits.
        EXPECT_EQ(y16, 10647);

        // The first zero or negative element decides the code; the others are still written.
        const int32_t a[3] = {7, 0, -1}, b[3] = {7, -1, 0};
        int32_t out[3];
        EXPECT_EQ(c.s32(a, out, 3, std::vector<float>{1.0f}.data(), scratch), 2);
        EXPECT_EQ(out[2], INT32_MIN);
        EXPECT_EQ(c.s32(b, out, 3, std::vector<float>{1.0f}.data(), scratch), 4);
        const int16_t a16[3] = {7, 0, -1}, b16[3] = {7, -1, 0};
        int16_t o16[3];
        EXPECT_EQ(c.s16(a16, o16, 3, 0, scratch), 2);
        EXPECT_EQ(c.s16(b16, o16, 3, 0, scratch), 4);
        EXPECT_EQ(o16[2], -32768);

        // The scale function: 2^-sf inside -127..126, the bit pattern outside.
        for (int32_t sf : {0, 3, -2, -127, 126, 127})
        {
            float s = -1.0f;
            c.scale(sf, &s);
            // Compares bits because float equality would accept -0 for the 0 expected at sf = 127.
            EXPECT_EQ(bitsOf(s), bitsOf(scaleOf(sf))) << sf;
        }
        float s;
        c.scale(3, &s);
        EXPECT_EQ(s, 0.125f);
        c.scale(-2, &s);
        EXPECT_EQ(s, 4.0f);
        c.scale(127, &s);
        EXPECT_EQ(bitsOf(s), 0u);
    }
}
} // namespace
} // namespace KQ_UNITY_ID
