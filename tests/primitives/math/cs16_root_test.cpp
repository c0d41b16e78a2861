// Scaled complex int16 square roots of classes 0-1, 2-3 and 4, direct and clamped: bit-exact against a
// scalar float64 model of each form over a grid of parts (the extremes included) and random elements at
// scale factors -30 to 20 and far beyond, at an odd address, in both MXCSR modes and the directed roundings;
// the listed roots and where the forms part.
#include <gtest/gtest.h>

#include <algorithm>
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
using vptest::GuardedBuffer;

struct Cs16Copy
{
    int cls;
    decltype(vpk_math_sqrt_cs16_scaled_sse2)* direct;
    decltype(vpk_math_sqrt_cs16_scaled_clamped_sse2)* clamped;
};
Cs16Copy copiesOf(int cls)
{
    return {cls, vpk_math_sqrt_cs16_scaled_copies[cls], vpk_math_sqrt_cs16_scaled_clamped_copies[cls]};
}
const Cs16Copy kCopies[] = {copiesOf(0), copiesOf(2), copiesOf(4)};

int16_t convert(double v)
{
    // The processor's conversion (by the MXCSR rounding mode), out of range the integer-indefinite value;
    // then the saturating pack.
    const int32_t i = std::isnan(v) || v >= 2147483647.5 || v < -2147483648.5
                          ? INT32_MIN
                          : static_cast<int32_t>(std::nearbyint(v));
    return static_cast<int16_t>(i < -32768 ? -32768 : i > 32767 ? 32767 : i);
}

void model(int32_t re, int32_t im, int32_t s, bool clamped, int16_t* out)
{
    // Scales beyond +-100 give the same roots as +-100 (all non-zero roots far below 1 or above 2^31).
    const int64_t limited = std::clamp<int64_t>(s, -100, 100);
    const double c = mathmodel::doubleOf(static_cast<uint64_t>(1022 - 2 * limited) << 52);
    const double m = std::sqrt(static_cast<double>(int64_t{re} * re + int64_t{im} * im));
    double a, b;
    if (!clamped)
    {
        a = std::sqrt((m + re) * c);
        b = std::sqrt((m - re) * c);
    }
    else
    {
        const double t = std::sqrt((m + std::abs(re)) * c);
        const double u = t == 0 ? 0.0 : (std::abs(im) * c) / t;
        a = re >= 0 ? t : u;
        b = re >= 0 ? u : t;
    }
    if (im < 0)
        b = -b;
    a = std::min(std::max(a, -2147483648.0), 2147483647.0);
    b = std::min(std::max(b, -2147483648.0), 2147483647.0);
    out[0] = convert(a);
    out[1] = convert(b);
}

// Every scale from -30 to 20 and the far ones, up to the int32 extremes.
std::vector<int32_t> scales()
{
    std::vector<int32_t> v;
    for (int32_t s = -30; s <= 20; ++s)
        v.push_back(s);
    for (int32_t s : {-101, -510, -511, -512, -100000, INT32_MIN, 100, 101, 511, 512, 100000, INT32_MAX})
        v.push_back(s);
    return v;
}

TEST(MathCs16Root, MatchesModelsAtEveryScale)
{
    std::vector<int16_t> z;
    const int16_t grid[] = {-32768, -32767, -1000, -4, -1, 0, 1, 2, 4, 9, 1000, 32767};
    for (int16_t re : grid)
        for (int16_t im : grid)
            z.push_back(re), z.push_back(im);
    mathtest::Lcg g(5);
    for (int k = 0; k < 200; ++k)
        z.push_back(static_cast<int16_t>(g.next())),
            z.push_back(static_cast<int16_t>(g.next() >> (g.next() % 16)));
    const int32_t n = static_cast<int32_t>(z.size() / 2);
    GuardedBuffer<int16_t> src(2 * n, 1), dst(2 * n, 3);
    std::memcpy(src.data(), z.data(), 4 * n);
    std::vector<int16_t> got(2 * n), want(2 * n);
    for (const Cs16Copy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        for (uint32_t mode : mathtest::kModesAndRoundings)
        {
            vptest::MxcsrGuard guard(mode);
            for (int32_t s : scales())
                for (bool clamped : {false, true})
                {
                    (clamped ? c.clamped : c.direct)(src.data(), dst.data(), n, s);
                    std::memcpy(got.data(), dst.data(), 4 * n);
                    for (int32_t i = 0; i < n; ++i)
                        model(z[2 * i], z[2 * i + 1], s, clamped, &want[2 * i]);
                    ASSERT_EQ(got, want) << c.cls << " s=" << s << " clamped=" << clamped;
                }
        }
    }
}

TEST(MathCs16Root, ListedRootsAndWhereTheFormsPart)
{
    for (const Cs16Copy& c : kCopies)
    {
        if (!vptest::canRun(c.cls))
            continue;
        // sqrt(-4) = 2i, sqrt(-4i) = 1.414 (1 - i), sqrt(0) = 0, sqrt(-3 + 4i) = 1 + 2i; scale 1 halves.
        const int16_t in[10] = {-4, 0, 0, -4, 0, 0, -3, 4, 0, -4};
        const int16_t want[10] = {0, 2, 1, -1, 0, 0, 1, 2, 1, -1};
        for (auto* kernel : {c.direct, c.clamped})
        {
            int16_t out[10];
            kernel(in, out, 5, 0);
            EXPECT_EQ(std::memcmp(out, want, sizeof out), 0) << c.cls;
            const int16_t big[2] = {32767, 0};
            kernel(big, out, 1, 1);
            EXPECT_EQ(out[0], 91); // 181.0 / 2
        }
        // From scale -24 down the scaled roots leave the int32 range: both forms saturate to 32767, and
        // (0, 0) keeps the root 0 at every scale.
        const int16_t big[2] = {32767, 0}, zero[2] = {0, 0};
        for (int32_t s : {-23, -24, -511, -600, INT32_MIN})
            for (auto* kernel : {c.direct, c.clamped})
            {
                int16_t out[2];
                kernel(big, out, 1, s);
                EXPECT_EQ(out[0], 32767) << c.cls << " s=" << s;
                kernel(zero, out, 1, s);
                EXPECT_TRUE(out[0] == 0 && out[1] == 0) << c.cls << " s=" << s;
            }
        // Far positive scales give 0 for every element (no garbage from the factor's exponent field); the
        // roots stay positive however far the scale, so rounding up gives 1 and rounding down -1 for every
        // non-zero part, as the exact roots would.
        const int16_t far[4] = {-32768, -32768, 32767, 1};
        const struct
        {
            uint32_t mode;
            int16_t want[4];
        } rounded[] = {{0x1F80u, {0, 0, 0, 0}}, {0x5F80u, {1, 0, 1, 1}}, {0x3F80u, {0, -1, 0, 0}}};
        for (const auto& r : rounded)
        {
            vptest::MxcsrGuard guard(r.mode);
            for (int32_t s : {101, 511, 512, INT32_MAX})
                for (auto* kernel : {c.direct, c.clamped})
                {
                    int16_t out[4];
                    kernel(far, out, 2, s);
                    EXPECT_EQ(std::memcmp(out, r.want, sizeof out), 0)
                        << c.cls << " s=" << s << " mode " << std::hex << r.mode << ": " << out[0] << " "
                        << out[1] << " " << out[2] << " " << out[3];
                }
        }
    }
}
} // namespace
} // namespace KQ_UNITY_ID
