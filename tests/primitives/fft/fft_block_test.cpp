// Class 3's radix-2 block passes, called directly (no order of class 3 reaches them): bit for bit against
// a scalar model of the stages, at arrays and quarter-period tables that end or start at an inaccessible
// page; and, used as a split-0 driver would use them (each block with the long transform's table, then
// across the blocks), the transform of the long-double reference and back to the input times N.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fft/ssse3/fft_large_ssse3.h"
#include "primitives/fft/fft_reference.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::CLD;
using vptest::GuardedBuffer;
using BlockFn = void (*)(VpComplexF32*, int32_t, int32_t, const float*, int32_t, int32_t);

class FftBlockPasses : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!vptest::canRun(3))
            GTEST_SKIP() << "processor cannot run class 3";
    }
};

// (cos, -sin)(2πj/period) for the first quarter of the period (one entry at least).
std::vector<float> quarterTable(int64_t period)
{
    const long double twoPi = 6.283185307179586476925286766559L;
    std::vector<float> t(2 * static_cast<size_t>(std::max<int64_t>(1, period / 4)));
    for (size_t j = 0; j < t.size() / 2; ++j)
    {
        const long double a = twoPi * static_cast<long double>(j) / static_cast<long double>(period);
        t[2 * j] = static_cast<float>(std::cos(a));
        t[2 * j + 1] = static_cast<float>(-std::sin(a));
    }
    return t;
}

// The stages one butterfly at a time: position k of a group at distance h takes table entry
// (k mod h/2)·step, turned by -i (forward) or, conjugated, by +i (inverse) in the group's second half.
void modelBlockPasses(bool inverse, float* x, int64_t length, int64_t block, const float* table,
                      int64_t limit)
{
    for (int64_t h = block; h < length; h *= 2)
    {
        const int64_t step = limit * (length / (2 * h));
        for (int64_t g = 0; g < length; g += 2 * h)
            for (int64_t k = 0; k < h; ++k)
            {
                const bool upper = h > 1 && k >= h / 2;
                const int64_t j = (upper ? k - h / 2 : k) * step;
                const float c = table[2 * j], s = table[2 * j + 1];
                float vr = c, vi = inverse ? -s : s;
                if (upper)
                    vr = s, vi = inverse ? c : -c;
                float* a = x + 2 * (g + k);
                float* b = x + 2 * (g + h + k);
                const float tr = b[0] * vr - b[1] * vi, ti = b[1] * vr + b[0] * vi;
                const float ar = a[0], ai = a[1];
                a[0] = ar + tr, a[1] = ai + ti;
                b[0] = ar - tr, b[1] = ai - ti;
            }
    }
}

TEST_F(FftBlockPasses, MatchTheScalarModelBitForBit)
{
    struct Case
    {
        int32_t length, block, strideLimit;
    };
    // One group and many; odd and even stage counts; a table of a longer period; nothing to merge.
    const Case cases[] = {{2, 1, 1},   {4, 1, 1},    {8, 1, 1},    {16, 2, 1},  {64, 4, 1},
                          {128, 4, 1}, {256, 16, 4}, {1024, 1, 1}, {32, 32, 1}, {16, 32, 1}};
    // The array ends at the guard page, starts at it, or starts 8 bytes past it (not 16-byte aligned).
    struct Placement
    {
        size_t offset;
        bool before;
    };
    const Placement placements[] = {{0, false}, {0, true}, {8, true}};
    std::mt19937 rng(35);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (const Case& c : cases)
    {
        const std::vector<float> table = quarterTable(int64_t{c.strideLimit} * c.length);
        GuardedBuffer<float> guardedTable(table.size());
        std::memcpy(guardedTable.data(), table.data(), table.size() * sizeof(float));
        for (bool inverse : {false, true})
            for (const Placement& p : placements)
            {
                const size_t floats = 2 * static_cast<size_t>(c.length);
                std::vector<float> want(floats);
                for (float& v : want)
                    v = dist(rng);
                GuardedBuffer<float> data(floats, p.offset, p.before);
                std::memcpy(data.data(), want.data(), floats * sizeof(float));
                const BlockFn fn =
                    inverse ? vpk_fft_radix4_block_inverse_c32_movbe : vpk_fft_radix4_block_forward_c32_movbe;
                fn(reinterpret_cast<VpComplexF32*>(data.data()), c.length, c.block, guardedTable.data(),
                   inverse ? 0 : 1, c.strideLimit);
                modelBlockPasses(inverse, want.data(), c.length, c.block, table.data(), c.strideLimit);
                ASSERT_EQ(0, std::memcmp(data.data(), want.data(), floats * sizeof(float)))
                    << "length " << c.length << " block " << c.block << " limit " << c.strideLimit
                    << " inverse " << inverse << " offset " << p.offset << " before " << p.before;
            }
    }
}

// Bit-reversed order of interleaved complex values.
std::vector<float> bitReversed(const std::vector<float>& x)
{
    const size_t n = x.size() / 2;
    std::vector<float> y(x.size());
    for (size_t i = 0, r = 0; i < n; ++i)
    {
        y[2 * r] = x[2 * i], y[2 * r + 1] = x[2 * i + 1];
        size_t bit = n / 2;
        for (; r & bit; bit /= 2)
            r ^= bit;
        r |= bit;
    }
    return y;
}

TEST_F(FftBlockPasses, MergeBlocksIntoTheTransformAndBack)
{
    constexpr int kOrder = 12;
    constexpr int32_t kN = 1 << kOrder;
    const std::vector<float> table = quarterTable(kN);
    std::mt19937 rng(9102);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(2 * kN);
    for (float& v : x)
        v = dist(rng);
    std::vector<CLD> input(kN);
    for (int32_t i = 0; i < kN; ++i)
        input[i] = CLD(x[2 * i], x[2 * i + 1]);

    // Eight blocks (an odd count of merging stages) and sixteen (even); a block of 1 is the whole transform.
    for (int32_t block : {512, 256, 1})
    {
        const auto transform = [&](BlockFn fn, std::vector<float>& v)
        {
            auto* c = reinterpret_cast<VpComplexF32*>(v.data());
            for (int32_t b = 0; b < kN; b += block)
                fn(c + b, block, 1, table.data(), 1, kN / block);
            fn(c, kN, block, table.data(), 1, 1);
        };
        std::vector<float> spectrum = bitReversed(x);
        transform(vpk_fft_radix4_block_forward_c32_movbe, spectrum);
        EXPECT_LT(vptest::relativeRms(spectrum.data(), vptest::referenceDft(input, -1)),
                  vptest::fftBound(kOrder))
            << block;

        std::vector<float> back = bitReversed(spectrum);
        transform(vpk_fft_radix4_block_inverse_c32_movbe, back);
        std::vector<CLD> scaled(kN);
        for (int32_t i = 0; i < kN; ++i)
            scaled[i] = input[i] * static_cast<long double>(kN);
        EXPECT_LT(vptest::relativeRms(back.data(), scaled), 2 * vptest::fftBound(kOrder)) << block;
    }
}
} // namespace
} // namespace KQ_UNITY_ID
