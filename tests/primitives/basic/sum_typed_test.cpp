// Sums of further element types, every class copy (classes 0 to 4). The float sums fix their order of
// additions, so they are checked bit for bit against scalar models at the alignments that change that
// order (data with cancellation, so another order shows in the result); the integer sums must be exact,
// also where a 32-bit lane would overflow if a block were longer.
#include <cmath>
#include <limits>
#include <random>

#include "primitives/basic/sum_model.h"
#include "basic/stats_internal_copies.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::modelBlockStep;
using vptest::Placed;
using vptest::sameBytes;

class SumTyped : public vptest::ClassCopies
{
};
// Values over many binades with large pairs that cancel: any other order of additions changes the bits.
std::vector<double> cancellingDoubles(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> mant(-1.0, 1.0);
    std::vector<double> v(n);
    for (auto& x : v)
        x = std::ldexp(mant(gen), static_cast<int>(gen() % 60) - 30);
    for (size_t i = 0; i + 3 < n; i += 7)
    {
        v[i] = std::ldexp(1.0 + mant(gen), 60);
        v[i + 3] = -v[i];
    }
    return v;
}

std::vector<float> cancellingFloats(size_t n, uint32_t seed)
{
    std::vector<float> v(n);
    const std::vector<double> d = cancellingDoubles(n, seed);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(std::ldexp(d[i], -40));
    return v;
}

// ---- models --------------------------------------------------------------------------------------------
struct Pair
{
    double lane[2] = {0.0, 0.0};
    void add(double a, double b)
    {
        lane[0] += a;
        lane[1] += b;
    }
    friend Pair operator+(Pair a, const Pair& b)
    {
        a.add(b.lane[0], b.lane[1]);
        return a;
    }
};

double modelSumF64(const std::vector<double>& x, uintptr_t address)
{
    Pair p0;
    size_t i = 0;
    const size_t n = x.size();
    if (address % 16 == 8)
        p0.lane[0] += x[i++];
    if (n - i >= 8)
    {
        Pair p1, p2, p3;
        for (; n - i >= 8; i += 8)
        {
            p0.add(x[i], x[i + 1]);
            p1.add(x[i + 2], x[i + 3]);
            p2.add(x[i + 4], x[i + 5]);
            p3.add(x[i + 6], x[i + 7]);
        }
        p0 = (p0 + p1) + (p2 + p3);
    }
    for (; n - i >= 2; i += 2)
        p0.add(x[i], x[i + 1]);
    if (n - i == 1)
        p0.lane[0] += x[i];
    return p0.lane[1] + p0.lane[0];
}

// Complex float64 over (a, b) pairs: P0..P3 over groups of 4, (P0 + P2) + (P1 + P3), then single pairs.
Pair modelPairs(const std::vector<double>& f, size_t first, size_t pairs)
{
    Pair p[4];
    size_t i = first, k = 0;
    for (; pairs - k >= 4; k += 4, i += 8)
        for (int j = 0; j < 4; ++j)
            p[j].add(f[i + 2 * j], f[i + 2 * j + 1]);
    if (k > 0)
        p[0] = (p[0] + p[2]) + (p[1] + p[3]);
    for (; k < pairs; ++k, i += 2)
        p[0].add(f[i], f[i + 1]);
    return p[0];
}

Pair modelSumC64(const std::vector<double>& f, uintptr_t address)
{
    const size_t n = f.size() / 2;
    if (address % 16 != 8)
        return modelPairs(f, 0, n);
    // Shifted by one float64: lanes hold (im, next re); the first re and the last im are added after.
    const Pair s = modelPairs(f, 1, n - 1);
    Pair r;
    r.lane[0] = s.lane[1] + f[0];
    r.lane[1] = s.lane[0] + f[2 * n - 1];
    return r;
}

Pair modelBlockedC32(const std::vector<float>& f, uintptr_t address)
{
    Pair acc;
    int part = 0;
    size_t i = 0;
    const size_t n = f.size();
    for (; i < n && (address + 4 * i) % 16 >= 4; ++i, part ^= 1)
        acc.lane[part] += f[i];
    if (i == n)
        return acc;
    float partial[2];
    while (n - i >= 32768)
    {
        modelBlockStep(f, i, 32768, partial);
        acc.lane[part] += partial[0];
        acc.lane[part ^ 1] += partial[1];
    }
    modelBlockStep(f, i, n - i, partial);
    acc.lane[part] += partial[0];
    acc.lane[part ^ 1] += partial[1];
    return acc;
}

Pair modelF64AccC32(const std::vector<float>& f)
{
    const size_t n = f.size() / 2;
    Pair p[4];
    size_t k = 0;
    for (; n - k >= 4; k += 4)
        for (int j = 0; j < 4; ++j)
            p[j].add(f[2 * (k + j)], f[2 * (k + j) + 1]);
    p[0] = p[0] + p[2];
    p[1] = p[1] + p[3];
    if (n - k >= 2)
    {
        p[0].add(f[2 * k], f[2 * k + 1]);
        p[1].add(f[2 * k + 2], f[2 * k + 3]);
        k += 2;
    }
    if (n - k == 1)
        p[0].add(f[2 * k], f[2 * k + 1]);
    return p[0] + p[1];
}

const size_t kCounts[] = {1,  2,  3,  4,  5,  7,   8,     9,     15,    16,   17,
                          23, 31, 32, 33, 40, 100, 16383, 16384, 16385, 16390};

TEST_P(SumTyped, Float64MatchesModel)
{
    auto* kernel = copyOf(vpk_stat_sum_f64_copies);
    for (size_t n : kCounts)
    {
        const std::vector<double> v = cancellingDoubles(n, static_cast<uint32_t>(n));
        for (size_t offset : {0, 4, 8, 12})
        {
            Placed<double> x(n, offset);
            x.fill(v);
            double total = 0;
            kernel(x.data(), static_cast<int32_t>(n), &total);
            ASSERT_TRUE(sameBytes(total, modelSumF64(v, offset))) << "n " << n << " offset " << offset;
        }
    }
}

TEST_P(SumTyped, ComplexFloat64MatchesModel)
{
    auto* kernel = copyOf(vpk_stat_sum_c64_copies);
    for (size_t n : kCounts)
    {
        const std::vector<double> v = cancellingDoubles(2 * n, static_cast<uint32_t>(n));
        for (size_t offset : {0, 4, 8, 12})
        {
            Placed<double> x(2 * n, offset);
            x.fill(v);
            double totals[2] = {0, 0};
            kernel(x.data(), static_cast<int32_t>(n), totals);
            const Pair want = modelSumC64(v, offset);
            ASSERT_TRUE(sameBytes(totals[0], want.lane[0]) && sameBytes(totals[1], want.lane[1]))
                << "n " << n << " offset " << offset;
        }
    }
}

TEST_P(SumTyped, ComplexFloat32SchemesMatchModels)
{
    auto* blocked = copyOf(vpk_stat_sum_blocked_c32_copies);
    auto* f64acc = copyOf(vpk_stat_sum_f64acc_c32_copies);
    for (size_t n : kCounts)
    {
        const std::vector<float> v = cancellingFloats(2 * n, static_cast<uint32_t>(n));
        for (size_t offset : {0, 4, 8, 12, 2})
        {
            Placed<float> x(2 * n, offset);
            x.fill(v);
            double totals[2] = {0, 0};
            blocked(reinterpret_cast<const VpComplexF32*>(x.data()), static_cast<int32_t>(n), totals);
            Pair want = modelBlockedC32(v, offset);
            ASSERT_TRUE(sameBytes(totals[0], want.lane[0]) && sameBytes(totals[1], want.lane[1]))
                << "blocked n " << n << " offset " << offset;
            f64acc(reinterpret_cast<const VpComplexF32*>(x.data()), static_cast<int32_t>(n), totals);
            want = modelF64AccC32(v);
            ASSERT_TRUE(sameBytes(totals[0], want.lane[0]) && sameBytes(totals[1], want.lane[1]))
                << "f64acc n " << n << " offset " << offset;
        }
    }
}

// The real parts 2^24, 1 and 1 share a float32 lane under the block scheme and both ones are lost; the
// float64 scheme keeps them. The imaginary parts stay apart from the real ones in either scheme.
TEST_P(SumTyped, ComplexFloat32HintExample)
{
    Placed<float> x(2 * 17, 0);
    x.fill(std::vector<float>(2 * 17, 0.0f));
    x.set(0, 16777216.0f);
    x.set(16, 1.0f);
    x.set(32, 1.0f);
    x.set(1, 0.5f);
    double totals[2];
    copyOf(vpk_stat_sum_blocked_c32_copies)(reinterpret_cast<const VpComplexF32*>(x.data()), 17, totals);
    EXPECT_EQ(totals[0], 16777216.0);
    EXPECT_EQ(totals[1], 0.5);
    copyOf(vpk_stat_sum_f64acc_c32_copies)(reinterpret_cast<const VpComplexF32*>(x.data()), 17, totals);
    EXPECT_EQ(totals[0], 16777218.0);
    EXPECT_EQ(totals[1], 0.5);
}

TEST_P(SumTyped, FloatSpecialValuesPropagate)
{
    const double nan = vptest::runtime(std::numeric_limits<double>::quiet_NaN());
    const double inf = vptest::runtime(std::numeric_limits<double>::infinity());
    const double d[6] = {1, inf, 2, -inf, 3, 4};
    double total = 0, totals[2] = {0, 0};
    copyOf(vpk_stat_sum_f64_copies)(d, 6, &total);
    EXPECT_TRUE(std::isnan(total));
    const double c[6] = {nan, 1, 2, 3, 4, 5}; // NaN in the first real part only
    copyOf(vpk_stat_sum_c64_copies)(c, 3, totals);
    EXPECT_TRUE(std::isnan(totals[0]));
    EXPECT_EQ(totals[1], 9.0);
}

TEST_P(SumTyped, Int16SumsAreExact)
{
    auto* real = copyOf(vpk_stat_sum_s16_copies);
    auto* cplx = copyOf(vpk_stat_sum_cs16_copies);
    std::mt19937 gen(7);
    for (size_t n : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 65, 100})
    {
        std::vector<int16_t> v(2 * n);
        for (auto& e : v)
            e = static_cast<int16_t>(gen());
        for (size_t offset = 0; offset < 16; ++offset)
        {
            Placed<int16_t> x(2 * n, offset);
            x.fill(v);
            int64_t want = 0, wantParts[2] = {0, 0};
            for (size_t i = 0; i < n; ++i)
                want += v[i];
            for (size_t i = 0; i < 2 * n; ++i)
                wantParts[i & 1] += v[i];
            double total = 0, totals[2] = {0, 0};
            real(x.data(), &total, static_cast<int32_t>(n));
            ASSERT_EQ(total, static_cast<double>(want)) << "n " << n << " offset " << offset;
            cplx(x.data(), totals, static_cast<int32_t>(n));
            ASSERT_EQ(totals[0], static_cast<double>(wantParts[0])) << "n " << n << " offset " << offset;
            ASSERT_EQ(totals[1], static_cast<double>(wantParts[1])) << "n " << n << " offset " << offset;
        }
    }
}

// Extreme values over several blocks of 65536 elements: a block longer than that would overflow a
// 32-bit lane; the block boundary itself moves with the head.
TEST_P(SumTyped, Int16ExtremesAcrossBlocks)
{
    auto* real = copyOf(vpk_stat_sum_s16_copies);
    auto* cplx = copyOf(vpk_stat_sum_cs16_copies);
    for (size_t n : {65535, 65536, 65537, 200003})
        for (size_t offset : {0, 2, 6, 1})
        {
            Placed<int16_t> x(2 * n, offset);
            for (size_t i = 0; i < 2 * n; ++i)
                x.set(i, (i & 1) != 0 ? int16_t{32767} : int16_t{-32768});
            double total = 0, totals[2] = {0, 0};
            real(x.data(), &total, static_cast<int32_t>(n));
            const int64_t odd = static_cast<int64_t>(n / 2), even = static_cast<int64_t>(n - n / 2);
            EXPECT_EQ(total, static_cast<double>(odd * 32767 - even * 32768)) << n << " +" << offset;
            cplx(x.data(), totals, static_cast<int32_t>(n));
            EXPECT_EQ(totals[0], -32768.0 * static_cast<double>(n)) << n << " +" << offset;
            EXPECT_EQ(totals[1], 32767.0 * static_cast<double>(n)) << n << " +" << offset;
        }
}

TEST_P(SumTyped, ScaleToInt32)
{
    struct Row
    {
        double sum;
        int32_t scale;
        uint32_t mxcsr; // rounding control
        int32_t want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {10.0, 1, 0x1F80, 5},
        {-3.0, -2, 0x1F80, -12},
        {2.5, 0, 0x1F80, 2}, // nearest even
        {3.5, 0, 0x1F80, 4},
        {-2.5, 0, 0x1F80, -2},
        {2.5, 0, 0x3F80, 2},              // down
        {2.5, 0, 0x5F80, 3},              // up
        {-2.5, 0, 0x7F80, -2},            // toward zero
        {5.0, 1, 0x1F80, 2},              // 2.5 after scaling
        {1e300, 1023, 0x1F80, 0},         // factor 0
        {1e300, 5000, 0x1F80, 0},         // exponent clamped at 0
        {1.0, -1024, 0x1F80, 2147483647}, // factor +infinity
        {-1.0, -9999, 0x1F80, INT32_MIN},
        {0.0, -1024, 0x1F80, INT32_MIN}, // 0 * infinity is NaN
        {3e9, 0, 0x1F80, 2147483647},
        {-3e9, 0, 0x1F80, INT32_MIN},
        {2147483647.4, 0, 0x1F80, 2147483647},
        {inf, 0, 0x1F80, 2147483647},
        {std::ldexp(3.0, 40), 40, 0x1F80, 3},
    };
    for (const Row& r : rows)
    {
        vptest::MxcsrGuard mode(r.mxcsr);
        const double sum = vptest::runtime(r.sum);
        EXPECT_EQ(copyOf(vpk_stat_sum_scale_s32_copies)(&sum, r.scale), r.want)
            << r.sum << " scale " << r.scale;
        const double sums[2] = {sum, -sum};
        int32_t results[2] = {0, 0};
        copyOf(vpk_stat_sum_scale_cs32_copies)(sums, results, r.scale);
        EXPECT_EQ(results[0], r.want) << r.sum << " scale " << r.scale;
    }
    const double nan = vptest::runtime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(copyOf(vpk_stat_sum_scale_s32_copies)(&nan, 0), INT32_MIN);
}

// A count of 0 sums to +0: nothing around the source is read, also 8 bytes past a 16-byte boundary, where
// the float64 sums would otherwise take a leading element.
TEST_P(SumTyped, EmptyArraysSumToZero)
{
    alignas(16) const double around[4] = {3, 5, 7, 9};
    const double* p = around + 1;
    double total = 7, totals[2] = {7, 7};
    copyOf(vpk_stat_sum_f64_copies)(p, 0, &total);
    EXPECT_TRUE(sameBytes(total, 0.0));
    copyOf(vpk_stat_sum_c64_copies)(p, 0, totals);
    EXPECT_TRUE(sameBytes(totals[0], 0.0) && sameBytes(totals[1], 0.0));
    copyOf(vpk_stat_sum_s16_copies)(reinterpret_cast<const int16_t*>(p), &total, 0);
    EXPECT_TRUE(sameBytes(total, 0.0));
}

VP_INSTANTIATE_CLASSES_0_TO_4(SumTyped);
} // namespace
} // namespace KQ_UNITY_ID
