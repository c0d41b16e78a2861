// The class 0-1 FFT tables and kernels, called directly: golden tables, bit reversals, the fused and
// permuted medium kernels, the small kernels and the recombination edge cases.
#include <cmath>
#include <cstring>
#include <vector>

#include "fft/fft_kernels.h"
#include "primitives/fft/fft_reference.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::CLD;

using Buf = vptest::AlignedFloats;

// The table holds a quarter wave of 1024 steps, both ends included, so it has 257 entries and a
// cosine can be read from it as entry 256 - k. An entry counts as correctly rounded when neither
// neighbouring float lies closer to the long double sine; an exact tie would pass.
TEST(FftTables, QuarterSineIsTheNearestFloatOfEveryAngle)
{
    for (int k = 0; k <= 256; ++k)
    {
        const long double exact = std::sin(6.283185307179586476925286766559L * k / 1024.0L);
        const float got = vp_tab_fft_quarter_sine[k];
        // All entries lie in [0, 1], so stepping towards 2 and -2 moves one float up and one float
        // down, also at the two ends of the table.
        const float up = std::nextafter(got, 2.0f), down = std::nextafter(got, -2.0f);
        EXPECT_LE(std::fabs(got - exact), std::fabs(up - exact)) << k;
        EXPECT_LE(std::fabs(got - exact), std::fabs(down - exact)) << k;
    }
    // Compared as bits because == would also accept -0.
    EXPECT_EQ(bitsOf(vp_tab_fft_quarter_sine[0]), 0u);
    EXPECT_EQ(vp_tab_fft_quarter_sine[128], 0.70710677f);
    EXPECT_EQ(vp_tab_fft_quarter_sine[256], 1.0f);
}

TEST(FftTables, RuntimeSineTableAgreesWithTheFixedOneAndEndsAtOne)
{
    // Order 12 needs 4096 / 4 + 1 = 1025 entries. The 64 floats include one for that last entry
    // and leave the rest for moving the start up to a boundary.
    std::vector<float> s(1024 + 64);
    float* dst = vpk::nextBoundary(s.data());
    float* end = vpk_fft_sine_table_sse2(12, dst);
    // The builder returns the first boundary behind its last entry, so the next table can start
    // right there.
    EXPECT_EQ(end, vpk::nextBoundary(dst + 1025));
    EXPECT_EQ(dst[1024], 1.0f);
    EXPECT_EQ(bitsOf(dst[0]), 0u);
    int differ = 0;
    // Entry 4k of the order-12 table and entry k of the fixed order-10 table stand for the same
    // angle, since 4k / 4096 = k / 1024.
    for (int k = 0; k <= 256; ++k)
        differ += dst[4 * k] != vp_tab_fft_quarter_sine[k];
    EXPECT_LE(differ, 2); // the double sine may round a tie the other way
}

TEST(FftTables, StagePlans)
{
    // Radices, first stage first, of orders 4 to 16.
    const char* want[] = {"44",   "48",    "444",   "484",   "4444",   "4484",  "4884",
                          "4888", "44884", "48884", "48888", "448884", "448888"};
    // The radices of a plan multiply to the transform length. For order 9 the string is "4484",
    // and 4 * 4 * 8 * 4 = 512.
    for (int n = 4; n <= 16; ++n)
    {
        int radix[16];
        const int count = vpk::fftStagePlan(n, radix);
        // fftStagePlan leaves out the leading radix-4 stage, so the string starts with it and the
        // returned radices follow.
        std::string got = "4";
        for (int i = 0; i < count; ++i)
            got += static_cast<char>('0' + radix[i]);
        EXPECT_EQ(got, want[n - 4]) << n;
    }
}

TEST(FftTables, IndexAndSwapTables)
{
    // The fill with -1 makes a missing closing 0 visible, because untouched words then differ from
    // the expected ones.
    int32_t t[64];
    std::fill(std::begin(t), std::end(t), -1);
    int32_t* end = vpk_fft_bitrev_index_table_sse2(6, t);
    // Entry i is the 6-bit reversal of 2i: for i = 3, 2i = 000110b reverses to 011000b = 24. There
    // are 64 / 4 = 16 entries and a closing 0.
    const int32_t want6[] = {0, 16, 8, 24, 4, 20, 12, 28, 2, 18, 10, 26, 6, 22, 14, 30, 0};
    EXPECT_EQ(std::memcmp(t, want6, sizeof want6), 0);
    EXPECT_EQ(end, vpk::nextBoundary(t + 17));
    // For order 1 the returned end equals the start, so the table takes up no room.
    EXPECT_EQ(vpk_fft_bitrev_index_table_sse2(1, t), t);

    std::fill(std::begin(t), std::end(t), -1);
    vpk_fft_bitrev_swap_table_sse2(4, t);
    // Reversing two bits swaps 1 and 2 and keeps 0 and 3. Times 4, this gives the pair 4, 8, then
    // the fixed positions 0 and 12, then a closing 0. Order 2 below has only the fixed position 0
    // and the closing 0.
    const int32_t want4[] = {4, 8, 0, 12, 0};
    EXPECT_EQ(std::memcmp(t, want4, sizeof want4), 0);
    vpk_fft_bitrev_swap_table_sse2(2, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 0);

    // Tile tables of order 6 with 4 x 4 tiles: pair entries rev_2(i)·4, then the swap table of order 4.
    std::fill(std::begin(t), std::end(t), -1);
    vpk_fft_bitrev_tile_tables_sse2(6, 2, t);
    const int32_t wantTiles[] = {0, 8, 4, 12, 4, 8, 0, 12, 0};
    EXPECT_EQ(std::memcmp(t, wantTiles, 4 * 4), 0);
    // The swap table follows the four pair entries directly, with no padding between them, and
    // equals the order-4 table checked above.
    EXPECT_EQ(std::memcmp(t + 4, wantTiles + 4, 5 * 4), 0);
}

TEST(FftTables, MixedRadixTableOfOrder6)
{
    // The -7 fill marks floats the builder must not touch. The table spans 8 * 64 bytes = 128
    // floats, of which 2 * 60 = 120 are written, so tw[120] is the first unused one.
    std::vector<float> v(8 * 64 / 4 + 64, -7.0f);
    float* tw = vpk::nextBoundary(v.data());
    float* end = vpk_fft_mixed_radix_twiddles_sse2(6, vp_tab_fft_quarter_sine, 10, tw);
    EXPECT_EQ(reinterpret_cast<char*>(end) - reinterpret_cast<char*>(tw), 8 * 64);
    // 60 complex values: one radix-4 block for span 16, four for span 64; 32 bytes unused at the end.
    EXPECT_EQ(tw[120], -7.0f);
    // Checks one radix-4 block of 24 floats. It has a row for each k = 1, 2, 3, made of four real
    // parts and then four imaginary parts, and lane l holds w^(k * (j0 + l)) with w = e^(-2 pi i /
    // d).
    auto check = [&](const float* block, int d, int j0)
    {
        for (int k = 1; k < 4; ++k)
            for (int lane = 0; lane < 4; ++lane)
            {
                const long double a = -6.283185307179586476925286766559L * k * (j0 + lane) / d;
                const float re = block[8 * (k - 1) + lane], im = block[8 * (k - 1) + 4 + lane];
                EXPECT_NEAR(re, std::cos(a), 1e-7) << d << " " << k << " " << lane;
                EXPECT_NEAR(im, std::sin(a), 1e-7);
                // EXPECT_NEAR treats -0 and +0 alike, so the sign of zero needs its own check on
                // the bits.
                EXPECT_NE(bitsOf(re), 0x80000000u);
                EXPECT_NE(bitsOf(im), 0x80000000u);
            }
    };
    check(tw, 16, 0);
    // Span 64 has 64 / 4 = 16 columns, four to a block, so block b starts at column 4b. The offset
    // 24 skips the single block of span 16.
    for (int b = 0; b < 4; ++b)
        check(tw + 24 + 24 * b, 64, 4 * b);
    // w^0 = (1, +0) in lane 0 of every k of the first block of each stage.
    for (int base : {0, 24})
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(tw[base + 8 * k], 1.0f);
            EXPECT_EQ(bitsOf(tw[base + 8 * k + 4]), 0u);
        }
    // w^(d/4) = (+0, -1): span 16 at k = 2, j = 2; span 64 at k = 2, j = 8 (block 2, lane 0).
    EXPECT_EQ(bitsOf(tw[8 + 2]), 0u);
    EXPECT_EQ(tw[12 + 2], -1.0f);
    // The offset is 24 for the span-16 block, 2 * 24 = 48 for blocks 0 and 1 of span 64, and 8 for
    // the row k = 2. The imaginary parts start 4 floats later.
    EXPECT_EQ(bitsOf(tw[24 + 48 + 8]), 0u);
    EXPECT_EQ(tw[24 + 48 + 12], -1.0f);
}

TEST(FftTables, RecombinationTablesOfOrder5)
{
    // Each table of order 5 takes 16 floats, two groups of four lanes with two parts each. Both
    // tables go into this array one behind the other, and the rest covers the alignment of the
    // start.
    float v[64];
    float* fwd = vpk::nextBoundary(v);
    float* end = vpk_fft_real_forward_twiddles_sse2(5, vp_tab_fft_quarter_sine, 10, fwd);
    EXPECT_EQ(end, fwd + 16);
    const double pi2 = 6.283185307179586;
    // The lanes of a group hold the bins in the order 2, 1, 4, 3. The cosine of bin k of 32 is
    // sine entry 256 - 32k, hence 256 - 64 first. The forward table stores half the cosine, then
    // 0.5 - 0.5 sin.
    const float want[4] = {0.5f * vp_tab_fft_quarter_sine[256 - 64], 0.5f * vp_tab_fft_quarter_sine[256 - 32],
                           0.5f * vp_tab_fft_quarter_sine[256 - 128],
                           0.5f * vp_tab_fft_quarter_sine[256 - 96]};
    EXPECT_EQ(std::memcmp(fwd, want, sizeof want), 0);
    EXPECT_NEAR(fwd[0], 0.5 * std::cos(pi2 * 2 / 32), 1e-7);
    EXPECT_NEAR(fwd[1], 0.5 * std::cos(pi2 * 1 / 32), 1e-7);
    EXPECT_NEAR(fwd[4], 0.5 - 0.5 * std::sin(pi2 * 2 / 32), 1e-7);
    // The inverse table has the same lane order but stores the full cosine and the negated sine,
    // so its first lane is twice that of the forward table.
    float* inv = end;
    vpk_fft_real_inverse_twiddles_sse2(5, vp_tab_fft_quarter_sine, 10, inv);
    EXPECT_EQ(inv[0], 2.0f * fwd[0]);
    EXPECT_EQ(inv[4], 0.0f - vp_tab_fft_quarter_sine[64]);
    // Bin N/4 = 8 sits in lane 2 of group 1: cos = +0 exactly, -sin = -1.
    EXPECT_EQ(bitsOf(inv[8 + 2]), 0u);
    EXPECT_EQ(inv[8 + 6], -1.0f);
}

// ---- Bit reversal -------------------------------------------------------------------------------------
std::vector<uint64_t> pattern(size_t n)
{
    // Both halves of a value carry its index, so a half that ends up in the wrong place shows.
    // Indices must stay below 2^22 to fit under the NaN bits; the largest pattern here has 2^17
    // values.
    std::vector<uint64_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = i | (uint64_t{0x7FC00000u | static_cast<uint32_t>(i)} << 32); // NaN payloads in the im parts
    return v;
}

// The plain bit-by-bit definition the kernels are measured against: reverse(3, 4) turns 0011b into
// 1100b = 12.
size_t reverse(size_t x, int bits)
{
    size_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((x >> b) & 1u) << (bits - 1 - b);
    return r;
}

// These cases use tables written by hand, so they do not depend on the table builders. The 8-point
// case gets a null table, which would fault if it were read.
TEST(FftBitReversal, SmallCasesFromTheirDefinitions)
{
    auto v = pattern(8);
    vpk_fft_bitrev_inplace_c32_sse2(reinterpret_cast<VpComplexF32*>(v.data()), 8, nullptr);
    const size_t want8[] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v[i], pattern(8)[want8[i]]);

    auto w = pattern(16);
    // The same rule as in the order-6 table: entry i is the 4-bit reversal of 2i, followed by a
    // closing 0.
    const int32_t table4[] = {0, 4, 2, 6, 0};
    vpk_fft_bitrev_inplace_c32_sse2(reinterpret_cast<VpComplexF32*>(w.data()), 16, table4);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(w[i], pattern(16)[reverse(i, 4)]);

    auto q = pattern(4);
    const int32_t swap2[] = {0, 0};
    vpk_fft_bitrev_tile_c32_sse2(reinterpret_cast<VpComplexF32*>(q.data()), 4, swap2);
    EXPECT_EQ(q[1], pattern(4)[2]);
    EXPECT_EQ(q[2], pattern(4)[1]);
}

TEST(FftBitReversal, EveryKernelComputesThePermutation)
{
    // Orders 16 and 17 lie on either side of the switch at 65536 values, so both traversal orders
    // of the out-of-place kernel run.
    for (int n : {6, 10, 12, 16, 17})
    {
        SCOPED_TRACE(n);
        const size_t count = size_t{1} << n;
        std::vector<int32_t> table(count / 4 + 16);
        vpk_fft_bitrev_index_table_sse2(n, table.data());
        const auto in = pattern(count);
        std::vector<uint64_t> want(count);
        for (size_t i = 0; i < count; ++i)
            want[i] = in[reverse(i, n)];
        for (size_t offset : {0u, 4u})
        {
            // Out of place (source order up to 65536 values, destination order above), then in place at a
            // 4-byte offset, then back again: an involution.
            std::vector<uint64_t> dst(count + 1);
            vpk_fft_bitrev_c32_sse2(reinterpret_cast<const VpComplexF32*>(in.data()),
                                    reinterpret_cast<VpComplexF32*>(dst.data()), static_cast<int32_t>(count),
                                    table.data());
            EXPECT_TRUE(std::equal(want.begin(), want.end(), dst.begin()));
            // The 8 spare bytes make room for the shift. An offset of 4 keeps the floats aligned
            // but puts each complex value off its 8-byte boundary.
            std::vector<unsigned char> raw(8 * count + 8);
            std::memcpy(raw.data() + offset, in.data(), 8 * count);
            auto* data = reinterpret_cast<VpComplexF32*>(raw.data() + offset);
            vpk_fft_bitrev_inplace_c32_sse2(data, static_cast<int32_t>(count), table.data());
            // Bytes are compared because the imaginary parts are NaNs, which never compare equal
            // as floats.
            EXPECT_EQ(std::memcmp(data, want.data(), 8 * count), 0);
            vpk_fft_bitrev_inplace_c32_sse2(data, static_cast<int32_t>(count), table.data());
            EXPECT_EQ(std::memcmp(data, in.data(), 8 * count), 0);
        }
    }
    // The swap-table kernel on one 4096-value tile with the table of order 12.
    std::vector<int32_t> swap(1024 + 16);
    vpk_fft_bitrev_swap_table_sse2(12, swap.data());
    auto tile = pattern(4096);
    vpk_fft_bitrev_tile_c32_sse2(reinterpret_cast<VpComplexF32*>(tile.data()), 4096, swap.data());
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(tile[i], pattern(4096)[reverse(i, 12)]) << i;
}

// ---- Medium kernels -----------------------------------------------------------------------------------
struct Tables
{
    // Builds the index and twiddle tables for one order. Up to order 10 the twiddles come from the
    // fixed sine table; above that its steps are too coarse, so a finer one is computed first. The
    // sine order passed on must match the table in use.
    explicit Tables(int n)
    {
        const int sineOrder = n > 10 ? n : 10;
        sineStore.resize((size_t{1} << sineOrder) / 4 + 64);
        const float* sine = vp_tab_fft_quarter_sine;
        if (n > 10)
        {
            float* s = vpk::nextBoundary(sineStore.data());
            vpk_fft_sine_table_sse2(n, s);
            sine = s;
        }
        index.resize((size_t{1} << n) / 4 + 16);
        vpk_fft_bitrev_index_table_sse2(n, index.data());
        // The twiddle table may take 8 bytes per point, that is 2 * 2^n floats; the other 16 allow
        // for aligning the start.
        twStore.resize(2 * (size_t{1} << n) + 16);
        tw = vpk::nextBoundary(twStore.data());
        vpk_fft_mixed_radix_twiddles_sse2(n, sine, sineOrder, tw);
    }
    std::vector<float> sineStore, twStore;
    std::vector<int32_t> index;
    // Points into twStore, so a copied Tables would still refer to the storage of the object it
    // was copied from.
    float* tw;
};

TEST(FftMedium, FusedPathsFromEightPointsAgainstTheReference)
{
    for (int n = 3; n <= 12; ++n)
    {
        SCOPED_TRACE(n);
        const size_t count = size_t{1} << n;
        Tables t(n);
        const auto in = vptest::randomFloats(2 * count, 11u + static_cast<uint32_t>(n));
        std::vector<CLD> x(count);
        for (size_t i = 0; i < count; ++i)
            x[i] = CLD(in[2 * i], in[2 * i + 1]);
        for (int dir = 0; dir < 2; ++dir)
        {
            // The sign is that of the exponent: -1 for forward, +1 for inverse. Neither direction
            // is scaled.
            const auto want = vptest::referenceDft(x, dir == 0 ? -1 : 1);
            Buf src(2 * count), dst(2 * count), work(2 * count);
            std::memcpy(src.data(), in.data(), 8 * count);
            // The 8-point path reads neither table.
            const float* tw = n == 3 ? nullptr : t.tw;
            const int32_t* index = n == 3 ? nullptr : t.index.data();
            auto run = dir == 0 ? vpk_fft_mixed_radix_forward_c32_sse2 : vpk_fft_mixed_radix_inverse_c32_sse2;
            run(src.complex(), dst.complex(), static_cast<int32_t>(count), tw, index, work.data());
            EXPECT_LT(vptest::relativeRms(dst.data(), want), vptest::fftBound(n));
        }
    }
}

// The fused kernels permute and transform in one call, while the permuted ones expect input that
// is already in bit-reversed order. Doing the permutation separately must not change a single bit
// of the result.
TEST(FftMedium, PermutedKernelsEqualTheFusedOnesBitForBit)
{
    for (int n : {6, 7, 10, 13, 16})
    {
        SCOPED_TRACE(n);
        const size_t count = size_t{1} << n;
        Tables t(n);
        const auto in = vptest::randomFloats(2 * count, 5u);
        for (int dir = 0; dir < 2; ++dir)
        {
            Buf src(2 * count), fused(2 * count), work(2 * count);
            std::memcpy(src.data(), in.data(), 8 * count);
            (dir == 0 ? vpk_fft_mixed_radix_forward_c32_sse2 : vpk_fft_mixed_radix_inverse_c32_sse2)(
                src.complex(), fused.complex(), static_cast<int32_t>(count), t.tw, t.index.data(),
                work.data());
            auto perm = dir == 0 ? vpk_fft_mixed_radix_forward_permuted_c32_sse2
                                 : vpk_fft_mixed_radix_inverse_permuted_c32_sse2;
            for (size_t offset : {0u, 8u})
            {
                Buf data(2 * count, offset);
                // This step has to come before perm, which works in place on the reordered values.
                vpk_fft_bitrev_c32_sse2(src.complex(), data.complex(), static_cast<int32_t>(count),
                                        t.index.data());
                perm(data.complex(), static_cast<int32_t>(count), t.tw, work.data(), 1);
                EXPECT_EQ(std::memcmp(data.data(), fused.data(), 8 * count), 0) << "offset " << offset;
            }
            // Layout 0 keeps the block-split layout: runs of four real parts, then four imaginary parts.
            Buf split(2 * count);
            vpk_fft_bitrev_c32_sse2(src.complex(), split.complex(), static_cast<int32_t>(count),
                                    t.index.data());
            perm(split.complex(), static_cast<int32_t>(count), t.tw, work.data(), 0);
            for (size_t b = 0; b < count / 4; ++b)
                for (int lane = 0; lane < 4; ++lane)
                {
                    // Value 6, for example, is block 1, lane 2: its parts are at 10 and 14 in the
                    // split layout and at 12 and 13 in the interleaved one.
                    ASSERT_EQ(bitsOf(split.data()[8 * b + lane]), bitsOf(fused.data()[8 * b + 2 * lane]));
                    ASSERT_EQ(bitsOf(split.data()[8 * b + 4 + lane]),
                              bitsOf(fused.data()[8 * b + 2 * lane + 1]));
                }
        }
    }
}

TEST(FftMedium, ImpulsesGiveTheTwiddleRow)
{
    const int n = 9;
    const size_t count = size_t{1} << n;
    Tables t(n);
    Buf src(2 * count), dst(2 * count), work(2 * count);
    // Only this element is set, so the test relies on Buf starting out as zeros. With x[0] = 1
    // each bin is exactly 1, because the other terms vanish, and no tolerance is needed.
    src.data()[0] = 1.0f;
    vpk_fft_mixed_radix_forward_c32_sse2(src.complex(), dst.complex(), static_cast<int32_t>(count), t.tw,
                                         t.index.data(), work.data());
    for (size_t k = 0; k < count; ++k)
    {
        ASSERT_EQ(dst.data()[2 * k], 1.0f);
        ASSERT_EQ(dst.data()[2 * k + 1], 0.0f);
    }
    // The first impulse has to be cleared before x[1] is set, or the output would be the sum of
    // two rows. The inverse of x[1] = 1 is e^(+2 pi i k / N).
    src.data()[0] = 0.0f;
    src.data()[2] = 1.0f;
    vpk_fft_mixed_radix_inverse_c32_sse2(src.complex(), dst.complex(), static_cast<int32_t>(count), t.tw,
                                         t.index.data(), work.data());
    for (size_t k = 0; k < count; ++k)
    {
        const double a = 6.283185307179586 * static_cast<double>(k) / static_cast<double>(count);
        ASSERT_NEAR(dst.data()[2 * k], std::cos(a), 3e-7) << k;
        ASSERT_NEAR(dst.data()[2 * k + 1], std::sin(a), 3e-7) << k;
    }
}

// ---- Small kernels --------------------------------------------------------------------------------------
TEST(FftSmall, ComplexKernelsAgainstTheDftAtEveryOffset)
{
    const VpFftComplexGroup* groups[2] = {&vp_tab_fft_kernels.complexForward[0],
                                          &vp_tab_fft_kernels.complexInverse[0]};
    for (int order = 0; order <= 5; ++order)
        for (int dir = 0; dir < 2; ++dir)
        {
            SCOPED_TRACE(testing::Message() << "order " << order << " dir " << dir);
            const size_t n = size_t{1} << order;
            const auto in = vptest::randomFloats(2 * n, 3u + static_cast<uint32_t>(order));
            std::vector<CLD> x(n);
            for (size_t i = 0; i < n; ++i)
                x[i] = CLD(in[2 * i], in[2 * i + 1]);
            const auto want = vptest::referenceDft(x, dir == 0 ? -1 : 1);
            // This result serves as the reference for the shifted, in-place and scaled runs below,
            // which must all match it bit for bit.
            Buf ref(2 * n);
            groups[dir]->plain[order](in.data(), ref.data());
            EXPECT_LT(vptest::relativeRms(ref.data(), want), vptest::fftBound(order));
            for (size_t offset : {4u, 8u, 16u})
            {
                Buf a(2 * n, offset), b(2 * n, offset);
                std::memcpy(a.data(), in.data(), 8 * n);
                groups[dir]->plain[order](a.data(), b.data());
                // The out-of-place call has to come first, since this one overwrites its own
                // input.
                groups[dir]->plain[order](a.data(), a.data());
                EXPECT_EQ(std::memcmp(a.data(), ref.data(), 8 * n), 0);
                EXPECT_EQ(std::memcmp(b.data(), ref.data(), 8 * n), 0);
            }
            // Scaled kernels: the unscaled result times the factor, bit for bit.
            const float factor = 0.3f;
            Buf s(2 * n);
            groups[dir]->scaled[order](in.data(), s.data(), factor);
            for (size_t i = 0; i < 2 * n; ++i)
                ASSERT_EQ(bitsOf(s.data()[i]), bitsOf(ref.data()[i] * factor)) << i;
        }
}

TEST(FftSmall, RealKernelsPackTheHalfSpectrum)
{
    for (int order = 0; order <= 5; ++order)
    {
        SCOPED_TRACE(order);
        const size_t n = size_t{1} << order;
        const auto in = vptest::randomFloats(n, 9u + static_cast<uint32_t>(order));
        std::vector<CLD> x(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = in[i];
        const auto full = vptest::referenceDft(x, -1);
        Buf packed(n);
        vp_tab_fft_kernels.realForward[0].real[order](in.data(), packed.data());
        // Bins 0 and N/2 of a real signal are real, so they share the first complex slot, and bins
        // 1 to N/2 - 1 follow as pairs. A length of 1 still needs one slot, with 0 in place of the
        // absent N/2 bin.
        std::vector<CLD> want(n / 2 > 0 ? n / 2 : 1);
        std::vector<float> got(2 * want.size());
        want[0] = CLD(full[0].real(), n > 1 ? full[n / 2].real() : 0.0L);
        got[0] = packed.data()[0];
        got[1] = n > 1 ? packed.data()[1] : 0.0f;
        for (size_t k = 1; k < n / 2; ++k)
        {
            want[k] = full[k];
            got[2 * k] = packed.data()[2 * k];
            got[2 * k + 1] = packed.data()[2 * k + 1];
        }
        EXPECT_LT(vptest::relativeRms(got.data(), want), vptest::fftBound(order));
        // Inverse of the packed spectrum: N times the signal, in place.
        vp_tab_fft_kernels.realInverse[0].real[order](packed.data(), packed.data());
        // The unscaled inverse returns values N times as large, so the tolerance grows with N too.
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(packed.data()[i], static_cast<float>(n) * in[i], 4e-6 * static_cast<double>(n)) << i;
        // Scaled forms agree with the unscaled result times the factor within float32 accuracy.
        Buf s(n), u(n);
        vp_tab_fft_kernels.realForward[0].realScaled[order](in.data(), s.data(), 0.25f);
        vp_tab_fft_kernels.realForward[0].real[order](in.data(), u.data());
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(s.data()[i], 0.25f * u.data()[i], 1e-6 * static_cast<double>(n));
    }
    // The 8-point impulse: R0 = R4 = 1 and every bin (1, 0); s15 = s37 makes the im of bin 2 exactly +0.
    const float impulse[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    float out[8];
    vpk_fft_real_forward_order3_f32_sse2(impulse, out);
    const float want[8] = {1, 1, 1, 0, 1, 0, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
    const float balanced[8] = {0, 2, 0, 3, 0, 3, 0, 2}; // s15 = s37
    vpk_fft_real_forward_order3_f32_sse2(balanced, out);
    // x1 + x5 = 2 + 3 and x3 + x7 = 3 + 2 are both 5. Their difference is +0, while negating a
    // zero difference would give -0, which only the bit comparison can tell apart.
    EXPECT_EQ(bitsOf(out[5]), 0u);
}

// ---- Large-order pieces ----------------------------------------------------------------------------------
TEST(FftLarge, GatherAndScatterColumns)
{
    // 4 rows of 8 columns out of rows of 24 values; values are their own index.
    std::vector<float> inter(2 * 96), re(96), im(96);
    // Imaginary parts are the negated index, so swapped parts or a wrong row or column show up in
    // the value itself.
    for (int i = 0; i < 96; ++i)
    {
        inter[2 * i] = static_cast<float>(i);
        inter[2 * i + 1] = static_cast<float>(-i);
        re[i] = static_cast<float>(i);
        im[i] = static_cast<float>(-i);
    }
    // The arguments 24, 4, 8 are the row stride in values, the rows and the columns. The source
    // starts at column 8, so there are columns to skip on both sides of the window.
    Buf block(2 * 32), fromSplit(2 * 32);
    vpk_fft_gather_columns_c32_sse2(reinterpret_cast<const VpComplexF32*>(inter.data()) + 8, block.complex(),
                                    24, 4, 8);
    vpk_fft_gather_columns_split_f32_sse2(re.data() + 8, im.data() + 8, fromSplit.data(), 24, 4, 8);
    // Row r, column c sits at 8r + c in the packed block and at 24r + 8 + c in the source: 12 and
    // 36 for r = 1, c = 4. Each comparison covers four complex values, 32 bytes.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; c += 4)
            EXPECT_EQ(std::memcmp(block.data() + 2 * (8 * r + c), inter.data() + 2 * (24 * r + 8 + c), 32),
                      0);
    // The gather copies bytes as they are; the split gather forms the block-split layout.
    std::vector<float> split(2 * 32);
    // Builds the expected layout by hand. Value 5 (v = 4, lane 1) moves from floats 10 and 11 to
    // floats 9 and 13.
    for (int v = 0; v < 32; v += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            split[2 * v + lane] = block.data()[2 * (v + lane)];
            split[2 * v + 4 + lane] = block.data()[2 * (v + lane) + 1];
        }
    EXPECT_EQ(std::memcmp(fromSplit.data(), split.data(), 8 * 32), 0);
    // Scatter with interleave 1 turns every run of four from block-split back into pairs.
    std::vector<float> out(2 * 96, 7.0f), ore(96, 7.0f), oim(96, 7.0f);
    vpk_fft_scatter_columns_c32_sse2(reinterpret_cast<VpComplexF32*>(out.data()) + 8,
                                     reinterpret_cast<const VpComplexF32*>(split.data()), 24, 4, 8, 1);
    vpk_fft_scatter_columns_split_f32_sse2(ore.data() + 8, oim.data() + 8, split.data(), 24, 4, 8);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 24; ++c)
        {
            const int i = 24 * r + c;
            // Columns 0 to 7 and 16 to 23 must keep the fill value, which shows that the scatters
            // write nothing outside their window.
            const bool inside = c >= 8 && c < 16;
            EXPECT_EQ(out[2 * i], inside ? inter[2 * i] : 7.0f) << i;
            EXPECT_EQ(out[2 * i + 1], inside ? inter[2 * i + 1] : 7.0f) << i;
            EXPECT_EQ(ore[i], inside ? re[i] : 7.0f) << i;
            EXPECT_EQ(oim[i], inside ? im[i] : 7.0f) << i;
        }
}

// ---- Recombination ----------------------------------------------------------------------------------------
TEST(FftRecombination, AllOnesGiveOnlyTheDcBin)
{
    VpFftSpec* spec = nullptr;
    ASSERT_EQ(vp_fft_real_create_f32(&spec, 9, VP_FFT_SCALE_NONE, 0), VP_OK);
    // 512 real values give 257 complex bins, 514 floats. The fill of 9 exposes any bin left
    // unwritten, including the last one and the imaginary part of bin 0.
    std::vector<float> x(512, 1.0f), X(514, 9.0f);
    ASSERT_EQ(vp_fft_real_forward_f32(x.data(), X.data(), spec, nullptr), VP_OK);
    EXPECT_EQ(X[0], 512.0f);
    for (size_t i = 1; i < X.size(); ++i)
        ASSERT_EQ(X[i], 0.0f) << i;
    EXPECT_EQ(vp_fft_real_free_f32(spec), VP_OK);
}
} // namespace
} // namespace KQ_UNITY_ID
