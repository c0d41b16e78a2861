// Element-wise division against a scalar model of each class's grouping: which elements are refined from
// the reciprocal estimate, which are divided exactly, and what a zero divisor gives.
#include <xmmintrin.h>

#include <cmath>
#include <limits>

#include "core/dispatch_tables.h"
#include "primitives/basic/data_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vptest;

const float kInf = std::numeric_limits<float>::infinity();

float rcp(float d)
{
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d)));
}

// n r (1 + e + e^2), e = 1 - d r, every step rounded, in this order in every class: a zero quotient keeps
// its IEEE sign (-0 / 3 is -0 whichever class refines it).
float refined(float n, float d)
{
    const float r = rcp(d), t = d * r, e = 1.0f - t, y = n * r, u = e * y, v = u + y, w = v * e;
    return y + w;
}

float zeroRule(float n, uint32_t nanBits)
{
    return n > 0.0f ? kInf : n < 0.0f ? -kInf : floatOf(nanBits);
}
// Class 5 looks at the numerator's bits: only +-0 (and NaN) give NaN.
float zeroRuleBits(float n)
{
    const uint32_t b = bitsOf(n);
    if ((b & 0x7FFFFFFF) == 0 || std::isnan(n))
        return floatOf(0x7FBFFFFF);
    return (b >> 31) ? -kInf : kInf;
}

uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// The quotients a class gives for divisors d and numerators n when the arrays lie at dAddr, nAddr and the
// result at qAddr (addresses decide the grouping).
std::vector<float> model(int cls, const float* d, const float* n, uintptr_t dAddr, uintptr_t nAddr,
                         uintptr_t qAddr, size_t count)
{
    std::vector<float> out(count);
    if (cls == 5)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = d[i] == 0.0f ? zeroRuleBits(n[i]) : refined(n[i], d[i]);
        return out;
    }
    if (cls == 2 || cls == 3)
    {
        const auto exact = [&](size_t i)
        { out[i] = d[i] == 0.0f ? zeroRule(n[i], 0x7FBFFFFF) : n[i] / d[i]; };
        size_t i = 0;
        for (; i < count && ((qAddr + 4 * i) & 15) >= 4; ++i)
            exact(i);
        for (; count - i >= 16; i += 16)
        {
            bool allLarge = true;
            for (size_t k = 0; k < 16; ++k)
                allLarge &= (bitsOf(d[i + k]) & 0x7FFFFFFF) > 0x00800000;
            for (size_t k = 0; k < 16; ++k)
                if (allLarge)
                    out[i + k] = refined(n[i + k], d[i + k]);
                else
                    exact(i + k);
        }
        for (; i < count; ++i)
            exact(i);
        return out;
    }
    // Classes 0, 1, 4: groups, each refined or (around a zero divisor) divided lane by lane.
    std::vector<std::pair<size_t, size_t>> groups;
    size_t i = 0;
    const auto take = [&](size_t k) { groups.push_back({i, k}), i += k; };
    if (((dAddr | nAddr | qAddr) & 3) != 0)
    {
        while (count - i >= 4)
            take(4);
    }
    else
    {
        if ((qAddr & 7) == 4)
            take(1);
        if (i < count && ((qAddr + 4 * i) & 15) == 8)
            take(count - i >= 2 ? 2 : 1);
        while (count - i >= 8)
            take(8);
        if (count - i >= 4)
            take(4);
    }
    if (count - i >= 2)
        take(2);
    if (count - i >= 1)
        take(1);
    for (auto [start, k] : groups)
    {
        bool zero = false;
        for (size_t j = start; j < start + k; ++j)
            zero |= d[j] == 0.0f;
        for (size_t j = start; j < start + k; ++j)
            out[j] = !zero              ? refined(n[j], d[j])
                     : d[j] == 0.0f     ? zeroRule(n[j], 0x7FC00000)
                     : std::isnan(d[j]) ? floatOf(0x7FC00000)
                                        : n[j] / d[j];
    }
    return out;
}

::testing::AssertionResult sameQuotients(const void* got, const std::vector<float>& want)
{
    for (size_t i = 0; i < want.size(); ++i)
    {
        float a;
        std::memcpy(&a, static_cast<const unsigned char*>(got) + 4 * i, 4);
        const bool fixedNan = bitsOf(want[i]) == 0x7FC00000 || bitsOf(want[i]) == 0x7FBFFFFF;
        if (bitsOf(a) != bitsOf(want[i]) && !(std::isnan(a) && std::isnan(want[i]) && !fixedNan))
            return ::testing::AssertionFailure() << "element " << i << ": got 0x" << std::hex << bitsOf(a)
                                                 << ", want 0x" << bitsOf(want[i]);
    }
    return ::testing::AssertionSuccess();
}

class DataDiv : public PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataDiv);

TEST_P(DataDiv, MatchesTheClassModelAtEveryCountAndOffset)
{
    GuardedArena divArena, numArena;
    auto divisors = randomFloats(48, 21, 0.25f, 8.0f), numerators = randomFloats(48, 22, -50.0f, 50.0f);
    for (size_t i = 0; i < 48; i += 5)
        divisors[i] = -divisors[i];
    const float special[] = {0.0f, kInf, floatOf(0x7FC00011), -0.0f, floatOf(0x00000100), 3e38f};
    // Signed zero numerators (and tiny ones whose quotient rounds to zero) over divisors that refine.
    const float zeros[] = {-0.0f, 0.0f, -1e-40f, 1e-40f};
    for (size_t i = 0; i < 48; i += 3)
        numerators[i] = zeros[(i / 3) % 4];
    for (int withSpecials = 0; withSpecials < 2; ++withSpecials)
    {
        if (withSpecials)
            for (size_t i = 0; i < 6; ++i)
                divisors[7 * i + 2] = special[i];
        for (size_t count = 1; count <= 40; ++count)
            for (size_t qOff = 0; qOff < 32; ++qOff)
                for (size_t dOff : {size_t{0}, (qOff + 8) % 32, size_t{2}})
                {
                    const size_t bytes = 4 * count;
                    unsigned char* d = divArena.tail(bytes, dOff);
                    unsigned char* q = numArena.tail(bytes, qOff);
                    std::memcpy(d, divisors.data(), bytes);
                    std::memcpy(q, numerators.data(), bytes);
                    const auto want = model(cls(), divisors.data(), numerators.data(), address(d), address(q),
                                            address(q), count);
                    bool zero = false;
                    for (size_t i = 0; i < count; ++i)
                        zero |= divisors[i] == 0.0f;
                    const VpStatus st =
                        vp_div_inplace_f32(reinterpret_cast<const float*>(d), reinterpret_cast<float*>(q),
                                           static_cast<int32_t>(count));
                    ASSERT_EQ(st, zero ? VP_WARN_DIV_BY_ZERO : VP_OK);
                    ASSERT_TRUE(sameQuotients(q, want)) << count << " offsets " << dOff << "/" << qOff;
                }
    }
}

TEST_P(DataDiv, ExamplesAndSpecialValues)
{
    alignas(64) float d[16] = {2, 4}, n[16] = {1, 1};
    ASSERT_EQ(vp_div_inplace_f32(d, n, 2), VP_OK);
    EXPECT_EQ(n[0], 0.5f);
    EXPECT_EQ(n[1], 0.25f);

    const uint32_t nanBits = cls() == 2 || cls() == 3 || cls() == 5 ? 0x7FBFFFFF : 0x7FC00000;
    alignas(64) float zd[4] = {0.0f, -0.0f, 0.0f, 0.0f}, zn[4] = {1, 1, -1, 0};
    ASSERT_EQ(vp_div_inplace_f32(zd, zn, 4), VP_WARN_DIV_BY_ZERO);
    EXPECT_EQ(bitsOf(zn[0]), bitsOf(kInf));
    EXPECT_EQ(bitsOf(zn[1]), bitsOf(kInf)) << "the sign of a zero divisor is ignored";
    EXPECT_EQ(bitsOf(zn[2]), bitsOf(-kInf));
    EXPECT_EQ(bitsOf(zn[3]), nanBits);

    // Zero numerators keep the IEEE sign of the quotient in every class, in refined groups as well.
    alignas(64) float sd[32], sn[32];
    for (int i = 0; i < 32; ++i)
        sd[i] = (i % 3 ? 1.0f : -1.0f) * (1.0f + 0.37f * static_cast<float>(i)), sn[i] = i % 2 ? -0.0f : 0.0f;
    ASSERT_EQ(vp_div_inplace_f32(sd, sn, 32), VP_OK);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(bitsOf(sn[i]), (i % 2 == 1) != (i % 3 == 0) ? 0x80000000u : 0u) << "element " << i;

    // One zero divisor among 16 aligned elements: which elements are exact depends on the class.
    for (int i = 0; i < 16; ++i)
        d[i] = 3.0f + static_cast<float>(i), n[i] = 1.0f;
    d[3] = 0.0f;
    ASSERT_EQ(vp_div_inplace_f32(d, n, 16), VP_WARN_DIV_BY_ZERO);
    for (int i = 0; i < 16; ++i)
    {
        if (i == 3)
            continue;
        const bool exact = cls() == 2 || cls() == 3 || (cls() != 5 && i < 8);
        const float want = exact ? 1.0f / d[i] : refined(1.0f, d[i]);
        EXPECT_EQ(bitsOf(n[i]), bitsOf(want)) << "element " << i;
    }

    // An infinite divisor: NaN when refined, +-0 when divided exactly beside a zero divisor.
    alignas(64) float id[8] = {kInf, 1, 1, 1, 1, 1, 1, 1}, in[8] = {5, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_EQ(vp_div_inplace_f32(id, in, 8), VP_OK);
    if (cls() == 2 || cls() == 3) // the tail of classes 2 and 3 is exact
        EXPECT_EQ(bitsOf(in[0]), 0u);
    else
        EXPECT_TRUE(std::isnan(in[0]));
    id[5] = 0.0f;
    in[0] = 5.0f;
    ASSERT_EQ(vp_div_inplace_f32(id, in, 8), VP_WARN_DIV_BY_ZERO);
    if (cls() == 5)
        EXPECT_TRUE(std::isnan(in[0]));
    else
        EXPECT_EQ(bitsOf(in[0]), 0u);

    // The same array as divisors and numerators: 1 or its neighbour, NaN for zeros, infinities and NaNs.
    alignas(64) float s[8] = {3, -7, 0, kInf, floatOf(0x7FC00000), 1e-3f, 123456.0f, 0.1f};
    ASSERT_EQ(vp_div_inplace_f32(s, s, 8), VP_WARN_DIV_BY_ZERO);
    for (int i : {0, 1, 5, 6, 7})
        EXPECT_NEAR(s[i], 1.0f, 1.2e-7f) << i;
    for (int i : {2, 3, 4})
        EXPECT_TRUE(std::isnan(s[i])) << i;

    float x = 1;
    EXPECT_EQ(vp_div_inplace_f32(nullptr, &x, 1), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_div_inplace_f32(&x, nullptr, 0), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_div_inplace_f32(&x, &x, 0), VP_ERR_SIZE);
    EXPECT_EQ(x, 1.0f);
}

// With denormals-are-zero on, a denormal divisor is a zero divisor; a denormal numerator over it counts
// as zero in classes 0 to 4 (NaN) but not in class 5, which tests bits (infinity).
TEST_P(DataDiv, DenormalsAreZeroMakesTinyDivisorsZero)
{
    MxcsrGuard mode(_mm_getcsr() | 0x40);
    alignas(64) float d[2] = {floatOf(0x00000010), floatOf(0x00000010)}, n[2] = {2.0f, floatOf(0x00000003)};
    ASSERT_EQ(vp_div_inplace_f32(d, n, 2), VP_WARN_DIV_BY_ZERO);
    EXPECT_EQ(bitsOf(n[0]), bitsOf(kInf));
    if (cls() == 5)
        EXPECT_EQ(bitsOf(n[1]), bitsOf(kInf));
    else
        EXPECT_TRUE(std::isnan(n[1]));
}

// Classes 2 and 3 put the invalid and divide-by-zero flags back as they found them.
TEST_P(DataDiv, Classes2And3RestoreTheInvalidAndDivideByZeroFlags)
{
    if (cls() != 2 && cls() != 3)
        GTEST_SKIP() << "only classes 2 and 3 restore flags";
    MxcsrGuard mode(_mm_getcsr() & ~0x3Fu);
    alignas(64) float d[2] = {kInf, 0.0f}, n[2] = {kInf, 1.0f}; // inf / inf is invalid
    ASSERT_EQ(vp_div_inplace_f32(d, n, 2), VP_WARN_DIV_BY_ZERO);
    EXPECT_TRUE(std::isnan(n[0]));
    EXPECT_EQ(_mm_getcsr() & 0x5u, 0u);
}
} // namespace
} // namespace KQ_UNITY_ID
