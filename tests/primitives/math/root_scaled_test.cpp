// Scaled integer square roots of classes 0-1, 2-3 and 4: every result checked against the defining bounds
// (the nearest integer to sqrt(x) 2^-s, halfway to even, saturated) over every int16/uint16 value and
// samples of int32/int64 at every scale factor from -20 to 34 (int16/uint16: every value at the scales with
// the most halfway cases), at any address; the negative flag and the listed values.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "math/math_copies.h"
#include "support/processor_class.h"
#include "primitives/math/math_support.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;
using U128 = unsigned __int128;

struct RootCopy
{
    int cls;
    decltype(vpk_math_sqrt_s16_scaled_sse2)* s16;
    decltype(vpk_math_sqrt_u16_scaled_sse2)* u16;
    decltype(vpk_math_sqrt_s32_s16_scaled_sse2)* s32;
    decltype(vpk_math_sqrt_s64_s16_scaled_sse2)* s64;
};
RootCopy copiesOf(int cls)
{
    return {cls, vpk_math_sqrt_s16_scaled_copies[cls], vpk_math_sqrt_u16_scaled_copies[cls],
            vpk_math_sqrt_s32_s16_scaled_copies[cls], vpk_math_sqrt_s64_s16_scaled_copies[cls]};
}
const RootCopy kCopies[] = {copiesOf(0), copiesOf(2), copiesOf(4)};

// Whether r is the saturated nearest integer to sqrt(x) 2^-s. With X = 4 x 4^-s, the midpoints r +- 1/2
// bound sqrt(x) 2^-s exactly when (2r - 1)^2 <= X <= (2r + 1)^2; for s > 0 both sides are scaled by 4^s
// instead, so everything stays in integers.
bool isNearest(int64_t signedX, int32_t s, int64_t r, int64_t top)
{
    if (signedX <= 0)
        return r == 0;
    const U128 x = static_cast<U128>(signedX);
    U128 lhs, lo, hi;
    if (s <= 0)
    {
        lhs = 4 * (x << (2 * -s));
        lo = r > 0 ? U128(2 * r - 1) * U128(2 * r - 1) : 0;
        hi = U128(2 * r + 1) * U128(2 * r + 1);
    }
    else
    {
        lhs = 4 * x;
        const U128 a = r > 0 ? U128(2 * r - 1) << s : 0, b = U128(2 * r + 1) << s;
        lo = a * a;
        hi = b * b;
    }
    if (r == top)
        return lhs >= lo && (lhs != lo || r % 2 == 0 || s <= 0);
    if (lhs < lo || lhs > hi)
        return false;
    // Exactly halfway: the even neighbour.
    return (lhs != lo && lhs != hi) || r % 2 == 0;
}

template <typename T> void put(T* p, const std::vector<int64_t>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
    {
        const T t = static_cast<T>(v[i]);
        std::memcpy(p + i, &t, sizeof t);
    }
}
template <typename T> int64_t at(const T* p, size_t i)
{
    T t;
    std::memcpy(&t, p + i, sizeof t);
    return t;
}

// Runs one kernel at an odd byte address and checks every element; returns the kernel's flag.
template <typename S, typename D, typename K>
int32_t checkAll(K kernel, const std::vector<int64_t>& x, int32_t s, int cls, const char* what)
{
    const size_t n = x.size();
    GuardedBuffer<S> src(n, 1);
    GuardedBuffer<D> dst(n, 3);
    put(src.data(), x);
    int32_t flag = 0;
    if constexpr (std::is_same_v<decltype(kernel(src.data(), dst.data(), 1, s)), void>)
        kernel(src.data(), dst.data(), static_cast<int32_t>(n), s);
    else
        flag = kernel(src.data(), dst.data(), static_cast<int32_t>(n), s);
    const int64_t top = std::numeric_limits<D>::max();
    int failures = 0;
    for (size_t i = 0; i < n && failures < 5; ++i)
        if (!isNearest(x[i], s, at(dst.data(), i), top))
        {
            ++failures;
            ADD_FAILURE() << what << " class " << cls << " x=" << x[i] << " s=" << s << " got "
                          << at(dst.data(), i);
        }
    return flag;
}

TEST(MathRootScaled, NearestAtEveryScale)
{
    std::vector<int64_t> all16, allU16, wide32, wide64;
    for (int64_t v = -32768; v <= 32767; ++v)
        all16.push_back(v);
    for (int64_t v = 0; v <= 65535; ++v)
        allU16.push_back(v);
    std::vector<int64_t> some16, someU16;
    for (size_t i = 0; i < all16.size(); i += 13)
        some16.push_back(all16[i]), someU16.push_back(allU16[i]);
    some16.push_back(32767), someU16.push_back(65535);
    mathtest::Lcg g(11);
    for (int k = 0; k < 4000; ++k)
    {
        const uint64_t r = (uint64_t{g.next()} << 32) | g.next();
        wide32.push_back(static_cast<int32_t>(r >> (g.next() % 32)));
        wide64.push_back(static_cast<int64_t>(r >> (g.next() % 64)));
    }
    // Squares, midpoint squares and their neighbours, the limits of the types.
    for (int64_t q : {1, 2, 3, 181, 46340, 46341, 32767, 65535, 2147483647})
        for (int64_t d : {-1, 0, 1})
        {
            wide64.push_back(q * q + d);
            if (q < 1000000)
                wide64.push_back(4 * q * q + 4 * q + 1 + d);
            if (q * q + d <= INT32_MAX)
                wide32.push_back(q * q + d);
        }
    for (int64_t v : {INT64_MAX, INT64_MIN, int64_t{1073676288}, int64_t{0x3FFF0000} >> 2, int64_t{1} << 62})
        wide64.push_back(v);
    wide32.push_back(INT32_MAX), wide32.push_back(INT32_MIN);

    for (const RootCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (int32_t s = -20; s <= 34; ++s)
        {
            // Every 16-bit value where the halfway cases are densest, every 13th elsewhere.
            const bool every = s >= -1 && s <= 2;
            EXPECT_EQ((checkAll<int16_t, int16_t>(c.s16, every ? all16 : some16, s, c.cls, "s16")), 1);
            checkAll<uint16_t, uint16_t>(c.u16, every ? allU16 : someU16, s, c.cls, "u16");
            EXPECT_EQ((checkAll<int32_t, int16_t>(c.s32, wide32, s, c.cls, "s32")), 1);
            EXPECT_EQ((checkAll<int64_t, int16_t>(c.s64, wide64, s, c.cls, "s64")), 1);
        }
    }
}

TEST(MathRootScaled, ListedValuesAndFlag)
{
    for (const RootCopy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        const int16_t in[6] = {0, 1, 2, 4, 32767, 9};
        int16_t out[6];
        EXPECT_EQ(c.s16(in, out, 6, 0), 0);
        const int16_t want[6] = {0, 1, 1, 2, 181, 3};
        EXPECT_EQ(std::memcmp(out, want, sizeof out), 0) << c.cls;
        // Scale 1: 9 and 25 give 1.5 and 2.5, both to 2.
        const int16_t halves[2] = {9, 25};
        c.s16(halves, out, 2, 1);
        EXPECT_EQ(out[0], 2);
        EXPECT_EQ(out[1], 2);
        const int16_t neg[3] = {4, -5, 9};
        EXPECT_NE(c.s16(neg, out, 3, 0), 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 3);
        // uint16 at scale -16: every nonzero input saturates.
        const uint16_t u[3] = {0, 1, 65535};
        uint16_t uo[3];
        c.u16(u, uo, 3, -16);
        EXPECT_EQ(uo[0], 0);
        EXPECT_EQ(uo[1], 65535);
        EXPECT_EQ(uo[2], 65535);
        // int64 at scale 0: 32767 from 1073676288 upward; a negative int32 or int64 raises the flag.
        const int64_t w[3] = {1073676287, 1073676288, INT64_MAX};
        c.s64(w, out, 3, 0);
        EXPECT_EQ(out[0], 32767);
        EXPECT_EQ(out[1], 32767);
        EXPECT_EQ(out[2], 32767);
        const int64_t w2[2] = {1073676288 - 32767 - 1, -1};
        EXPECT_NE(c.s64(w2, out, 2, 0), 0);
        EXPECT_EQ(out[0], 32766);
        const int32_t v[2] = {100, 200};
        EXPECT_EQ(c.s32(v, out, 2, 0), 0);
        EXPECT_EQ(out[0], 10);
        EXPECT_EQ(out[1], 14);
    }
}
} // namespace
} // namespace KQ_UNITY_ID
