// Class-4 and class-5 FFT pieces below the transform driver: the real-spectrum recombination, the column
// gathers, scatters and passes of the large orders, and the bit-reversal permutations.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fft/sse41_avx/fft_wide_kernels.h"
#include "primitives/fft/fft_reference.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::CLD;
using Post = void (*)(float*, int32_t, const float*);
using Pre = void (*)(const float*, float*, int32_t, const float*);
using Pass = void (*)(float*, float*, int32_t, int32_t, const float*);
using Gather = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, int32_t, int32_t);
using Scatter = void (*)(VpComplexF32*, const VpComplexF32*, int32_t, int32_t, int32_t, int32_t);
using BitrevInplace = void (*)(VpComplexF32*, int32_t, const int32_t*);
using Bitrev = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, const int32_t*);

// Every test below loops over the rows of kClasses and reaches the kernels through these pointers,
// so both vector widths face the same checks. A new class needs a new row, plus a branch in
// runnable if its lane count is neither 4 nor 8.
struct WideClass
{
    const char* name;
    // lanes is the vector width in floats and fixes the split layout: lanes real parts followed by
    // the lanes matching imaginary parts. twoLevelRealOrder differs per class, so the
    // recombination test can take the orders on both sides of it.
    int32_t lanes, twoLevelRealOrder;
    float* (*sine)(int32_t, float*);
    float* (*realForward)(int32_t, const float*, int32_t, float*);
    float* (*realInverse)(int32_t, const float*, int32_t, float*);
    Post post;
    Pre pre;
    Gather gather;
    Scatter scatter;
    Pass radix8Forward, radix8Inverse, radix4Forward, radix4Inverse;
    BitrevInplace bitrevInplace;
    Bitrev bitrev;
    // Shares the signature of bitrevInplace but takes the swap table of order 12, not the index
    // table.
    BitrevInplace tile;
};
const WideClass kClasses[] = {
    {"class 4", 4, 21, vpk_fft_sine_table_sse41, vpk_fft_real_forward_twiddles_sse41,
     vpk_fft_real_inverse_twiddles_sse41, vpk_fft_real_forward_post_f32_sse41,
     vpk_fft_real_inverse_pre_f32_sse41, vpk_fft_gather_columns_c32_sse41, vpk_fft_scatter_columns_c32_sse41,
     vpk_fft_radix8_pass_forward_c32_sse41, vpk_fft_radix8_pass_inverse_c32_sse41,
     vpk_fft_radix4_pass_forward_c32_sse41, vpk_fft_radix4_pass_inverse_c32_sse41,
     vpk_fft_bitrev_inplace_c32_sse41, vpk_fft_bitrev_c32_sse41, vpk_fft_bitrev_tile_c32_sse41},
    {"class 5", 8, 19, vpk_fft_sine_table_avx, vpk_fft_real_forward_twiddles_avx,
     vpk_fft_real_inverse_twiddles_avx, vpk_fft_real_forward_post_f32_avx, vpk_fft_real_inverse_pre_f32_avx,
     vpk_fft_gather_columns_c32_avx, vpk_fft_scatter_columns_c32_avx, vpk_fft_radix8_pass_forward_c32_avx,
     vpk_fft_radix8_pass_inverse_c32_avx, vpk_fft_radix4_pass_forward_c32_avx,
     vpk_fft_radix4_pass_inverse_c32_avx, vpk_fft_bitrev_inplace_c32_avx, vpk_fft_bitrev_c32_avx,
     vpk_fft_bitrev_tile_c32_avx},
};

// Tells the classes apart by lane count alone. Callers skip a class with continue, so one
// unsupported class does not stop the other from being tested.
bool runnable(const WideClass& c)
{
    return c.lanes == 4 ? __builtin_cpu_supports("sse4.1") : __builtin_cpu_supports("avx");
}

using Aligned = vptest::AlignedFloats;

using vptest::randomFloats;

// k counts complex values in interleaved data, so value 3 is read from floats 6 and 7.
CLD at(const float* p, int64_t k)
{
    return {p[2 * k], p[2 * k + 1]};
}
// Gives exp(-2 pi i turns), the forward direction: root(0.25) is -i. A negative argument gives the
// conjugate, which the pass test uses for the inverse. Long double keeps the reference error well
// below the float tolerances.
CLD root(long double turns)
{
    const long double a = -6.283185307179586476925286766559L * turns;
    return {std::cos(a), std::sin(a)};
}

// Recombination tables of real order m, built as a spec would build them.
struct RealTables
{
    // Up to order 10 the ready-made quarter sine table is enough and sine stays empty. Above that
    // a table of the exact order is built first, since both twiddle builders read it: order 11
    // reserves 2048 / 4 + 16 = 528 floats.
    RealTables(const WideClass& c, int32_t m)
        : sine(m > 10 ? (size_t{1} << m) / 4 + 16 : 0), tables(size_t{1} << m)
    {
        const float* s = vp_tab_fft_quarter_sine;
        int32_t order = 10;
        if (m > 10)
        {
            c.sine(m, sine.data());
            s = sine.data();
            order = m;
        }
        forward = tables.data();
        // The forward builder returns the address where the inverse table is then written, so the
        // two share one allocation of 2^m floats and must be built in this order.
        inverse = c.realForward(m, s, order, forward);
        c.realInverse(m, s, order, inverse);
    }
    Aligned sine, tables;
    // Both pointers lead into tables and hold only while this object lives.
    float* forward;
    float* inverse;
};

// Packs each complex value into one 64-bit word, so a comparison is exact, tells +0 from -0 and
// moves real and imaginary part together. The float count must be even, because the copy writes
// floats * 4 bytes into floats / 2 words.
std::vector<uint64_t> bitsOf(const float* p, size_t floats)
{
    std::vector<uint64_t> out(floats / 2);
    std::memcpy(out.data(), p, floats * 4);
    return out;
}

// Mirrors the lowest bits of k: with three bits 1 becomes 4 and 3 (011) becomes 6 (110). Bits
// above the given width are dropped, and applying it twice returns any k that fits.
int64_t reverse(int64_t k, int bits)
{
    int64_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((k >> b) & 1) << (bits - 1 - b);
    return r;
}
} // namespace

// Forward recombination and inverse pre-processing against their formulas, from the smallest size (one
// step on class 5, two on class 4) to the first size with two-level tables.
TEST(FftWideRecombination, MatchesFormulas)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        // Order 11 is the first for which RealTables builds its own sine table.
        for (int32_t m : {5, 6, 11, c.twoLevelRealOrder - 1, c.twoLevelRealOrder})
        {
            SCOPED_TRACE(testing::Message() << c.name << " real order " << m);
            // half counts the complex points the kernels are given and n the floats they occupy:
            // order 5 means 16 points in 32 floats.
            const int64_t half = int64_t{1} << (m - 1), n = 2 * half;
            const RealTables t(c, m);
            const std::vector<float> z = randomFloats(n, 11 + m);
            Aligned fwd(n), inv(n);
            std::copy(z.begin(), z.end(), fwd.data());
            c.post(fwd.data(), static_cast<int32_t>(half), t.forward);
            c.pre(z.data(), inv.data(), static_cast<int32_t>(half), t.inverse);
            EXPECT_EQ(fwd.data()[0], z[0]);
            EXPECT_EQ(fwd.data()[1], z[1]);
            long double errF = 0, errI = 0, norm = 0;
            // Each bin k is combined with its mirror half - k. Slot 0 has no mirror inside the
            // array, so it is left out here and checked separately for the forward kernel.
            for (int64_t k = 1; k < half; ++k)
            {
                const CLD a = at(z.data(), k), b = std::conj(at(z.data(), half - k));
                const CLD w = root(static_cast<long double>(k) / n);
                // Half of a + b is the spectrum of the even samples and -i/2 times a - b that of
                // the odd ones, which w rotates into place.
                const CLD x = 0.5L * (a + b) - CLD(0, 0.5L) * w * (a - b);
                const CLD y = (a + b) + CLD(0, 1) * std::conj(w) * (a - b);
                errF += std::norm(at(fwd.data(), k) - x);
                // The inverse formula carries no factor 1/2, so its values are twice the size of
                // x. Dividing the squared error by 4 brings it to the scale of norm, which is
                // summed from x only.
                errI += std::norm(at(inv.data(), k) - y) / 4;
                norm += std::norm(x);
            }
            EXPECT_LT(std::sqrt(errF / norm), 3e-7);
            EXPECT_LT(std::sqrt(errI / norm), 3e-7);
            // Bin M/2 is its own partner: X = conj Z.
            EXPECT_NEAR(fwd.data()[half], z[half], 1e-6);
            // Float index half is complex index half / 2. There w = root(1/4) = -i and a - b is 2i
            // times the imaginary part, so the second term comes to -i times it and flips the
            // sign.
            EXPECT_NEAR(fwd.data()[half + 1], -z[half + 1], 1e-6);
            // In place gives the same bits.
            Aligned same(n);
            std::copy(z.begin(), z.end(), same.data());
            c.pre(same.data(), same.data(), static_cast<int32_t>(half), t.inverse);
            // The first two floats are skipped because this test sets no expectation for slot 0 of
            // the inverse output.
            EXPECT_EQ(bitsOf(same.data() + 2, n - 2), bitsOf(inv.data() + 2, n - 2));
        }
    }
}

TEST(FftWideLarge, GatherScatterRoundTripAndInterleave)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        SCOPED_TRACE(c.name);
        // All three count complex values. With a stride of 200 and a width of 64, the rows lie
        // apart in the long array but are packed end to end in the block.
        const int32_t stride = 200, rows = 8, width = 64;
        // Rows start at odd float positions: the long array needs no alignment.
        std::vector<float> array = randomFloats(2 * stride * rows + 1, 3);
        auto* first = reinterpret_cast<VpComplexF32*>(array.data() + 1);
        const std::vector<float> before = array;
        Aligned block(2 * rows * width);
        auto* b = reinterpret_cast<VpComplexF32*>(block.data());
        c.gather(first, b, stride, rows, width);
        // Row 1 begins at float 128 of the block and comes from float 1 + 400 of the array, so a
        // mix-up of stride and width fails here.
        EXPECT_EQ(block.data()[2 * width], array[1 + 2 * stride]);
        for (float& x : array)
            x = 0;
        // With a last argument of 0 the block goes back unchanged. The array was zeroed first, so
        // matching values must have been written by this call.
        c.scatter(first, b, stride, rows, width, 0);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t i = 0; i < 2 * width; ++i)
                ASSERT_EQ(array[1 + 2 * r * stride + i], before[1 + 2 * r * stride + i]);
        // With 1 the scatter reads the block as split layout and writes interleaved values. The
        // block still holds the gathered floats, which serve here merely as distinct numbers whose
        // positions can be followed.
        c.scatter(first, b, stride, rows, width, 1);
        const int L = c.lanes;
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t j = 0; j < width; ++j)
            {
                // Integer division finds the start of the vector holding column j. With L = 4 and
                // j = 6 that is column 4, so the real part is g[2] and the imaginary part g[6].
                const float* g = block.data() + 2 * (r * width + j / L * L);
                ASSERT_EQ(array[1 + 2 * (r * stride + j)], g[j % L]);
                ASSERT_EQ(array[2 + 2 * (r * stride + j)], g[L + j % L]);
            }
    }
}

// One radix-8 or radix-4 pass against its formula: row r of a group holds sub-sequence rev(r), multiplied
// by w^rev(r), and out_k = sum over r of that times exp(-+2 pi i rev(r) k / R). The single-group radix-4
// pass stores only the first half's twiddles; the second half's roots are those times exp(-i pi / 4).
TEST(FftWideLarge, PassesMatchTheirFormulas)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        const int L = c.lanes;
        struct Case
        {
            int radix, groups;
        };
        for (const Case cs : {Case{8, 2}, Case{4, 2}, Case{4, 1}})
            for (const bool inverse : {false, true})
            {
                SCOPED_TRACE(testing::Message() << c.name << " radix " << cs.radix << " groups " << cs.groups
                                                << (inverse ? " inverse" : " forward"));
                const int32_t m = 64;
                const int R = cs.radix, bits = R == 8 ? 3 : 2;
                const bool last = R == 4 && cs.groups == 1;
                // The seed depends on radix and group count but not on direction, so forward and
                // inverse passes get the same twiddles.
                std::mt19937 gen(R + cs.groups);
                std::uniform_real_distribution<double> turn(0, 1);
                std::vector<CLD> w(m);
                // Random points on the unit circle make each column's twiddle distinct, so a
                // swapped column shows. In the last pass the second half reads w[j - 32], which
                // the ascending loop has already set.
                for (int32_t j = 0; j < m; ++j)
                    w[j] = last && j >= m / 2 ? w[j - m / 2] * root(0.125L) : root(turn(gen));
                // Twiddle table: per group of L columns, slots w^1..w^(R-1) (last pass: w, w^2 of the first
                // half), each as L real parts then L imaginary parts.
                std::vector<float> tw;
                // Radix 8 stores 64 columns of 7 powers, radix 4 with two groups 64 of 3, and the
                // last pass 32 of 2.
                const int32_t columns = last ? m / 2 : m, slots = last ? 2 : R - 1;
                for (int32_t g = 0; g < columns; g += L)
                    for (int e = 1; e <= slots; ++e)
                    {
                        for (int part = 0; part < 2; ++part)
                            for (int l = 0; l < L; ++l)
                            {
                                // The power is taken in long double and rounded once, so table
                                // entries carry no accumulated float error.
                                const CLD p = std::pow(w[g + l], e);
                                tw.push_back(static_cast<float>(part == 0 ? p.real() : p.imag()));
                            }
                    }
                Aligned table(tw.size());
                std::copy(tw.begin(), tw.end(), table.data());
                const size_t floats = size_t{2} * m * R * cs.groups;
                const std::vector<float> in = randomFloats(floats, 7);
                Aligned data(floats);
                std::copy(in.begin(), in.end(), data.data());
                const Pass run = R == 8 ? (inverse ? c.radix8Inverse : c.radix8Forward)
                                        : (inverse ? c.radix4Inverse : c.radix4Forward);
                // Runs in place; in keeps the original values for the formula below.
                run(data.data(), data.data(), m, cs.groups, table.data());
                // Column j of row r in split layout.
                auto value = [&](const float* p, int64_t row, int32_t j)
                {
                    // row counts through all groups, so row r of group g is g * R + r. Input and
                    // output are both read in split layout.
                    const float* g = p + 2 * (row * m + j / L * L);
                    return CLD(g[j % L], g[L + j % L]);
                };
                // root already carries the minus sign of the forward transform, so +1 selects
                // forward and -1 inverse.
                const long double sign = inverse ? -1 : 1;
                long double err = 0, norm = 0;
                for (int32_t g = 0; g < cs.groups; ++g)
                    for (int32_t j = 0; j < m; ++j)
                        for (int k = 0; k < R; ++k)
                        {
                            CLD want = 0;
                            for (int r = 0; r < R; ++r)
                            {
                                // In radix 8, row 1 holds sub-sequence 4 and row 3 holds 6; in
                                // radix 4, row 1 holds 2.
                                const int q = static_cast<int>(reverse(r, bits));
                                // The table holds w itself for both directions, so the inverse
                                // pass is expected to apply the conjugate.
                                const CLD wq = std::pow(inverse ? std::conj(w[j]) : w[j], q);
                                want += value(in.data(), g * R + r, j) * wq *
                                        root(sign * static_cast<long double>(q * k) / R);
                            }
                            err += std::norm(value(data.data(), g * R + k, j) - want);
                            norm += std::norm(want);
                        }
                EXPECT_LT(std::sqrt(err / norm), 4e-7);
            }
    }
}

// Index-table permutations: position rev(k) receives the value from k; in place equals out of place, the
// source of the out-of-place form is untouched, and applying one twice restores the input.
TEST(FftWideLarge, BitReversalByIndexTable)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        for (int32_t n : {2, 3, 4, 5, 8, 13, 18})
        {
            SCOPED_TRACE(testing::Message() << c.name << " order " << n);
            const int64_t count = int64_t{1} << n;
            std::vector<int32_t> table(count / 4 + 16);
            vpk_fft_bitrev_index_table_sse2(n, table.data());
            const std::vector<float> in = randomFloats(2 * count, n);
            std::vector<float> out(2 * count), same = in;
            c.bitrev(reinterpret_cast<const VpComplexF32*>(in.data()),
                     reinterpret_cast<VpComplexF32*>(out.data()), static_cast<int32_t>(count), table.data());
            // src is read after the out-of-place call, while same was copied before it. The last
            // comparison of the two would therefore fail if that call had changed its input.
            const auto src = bitsOf(in.data(), 2 * count), dst = bitsOf(out.data(), 2 * count);
            for (int64_t k = 0; k < count; ++k)
                ASSERT_EQ(dst[reverse(k, n)], src[k]) << k;
            auto* s = reinterpret_cast<VpComplexF32*>(same.data());
            c.bitrevInplace(s, static_cast<int32_t>(count), table.data());
            EXPECT_EQ(bitsOf(same.data(), 2 * count), dst);
            c.bitrevInplace(s, static_cast<int32_t>(count), table.data());
            EXPECT_EQ(bitsOf(same.data(), 2 * count), src);
        }
    }
}

TEST(FftWideLarge, TilePermutation)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        SCOPED_TRACE(c.name);
        std::vector<int32_t> swap(1100);
        vpk_fft_bitrev_swap_table_sse2(12, swap.data());
        const std::vector<float> in = randomFloats(2 * 4096, 5);
        std::vector<float> tile = in;
        auto* t = reinterpret_cast<VpComplexF32*>(tile.data());
        c.tile(t, 4096, swap.data());
        const auto src = bitsOf(in.data(), 2 * 4096), dst = bitsOf(tile.data(), 2 * 4096);
        // The 4096 values are taken as 64 rows of 64. Reversing all 12 bits of 64r + u reverses
        // each 6-bit half and swaps them: r = 1, u = 0 moves from index 64 to 32.
        for (int64_t r = 0; r < 64; ++r)
            for (int64_t u = 0; u < 64; ++u)
                ASSERT_EQ(dst[64 * reverse(u, 6) + reverse(r, 6)], src[64 * r + u]) << r << " " << u;
        // Bit reversal is its own inverse, so a second run must restore the input bit for bit.
        c.tile(t, 4096, swap.data());
        EXPECT_EQ(bitsOf(tile.data(), 2 * 4096), src);
    }
}
} // namespace KQ_UNITY_ID
